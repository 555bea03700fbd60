#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "heap_watch.h"
#include "import_hook.h"
#include "kelbrin_host.h"
#include "module_state.h"

using Names16 = std::vector<std::optional<std::u16string>>;

TEST(Exports, EveryNativeResolvesByItsExactName) {
  // LoadLibraryA fails unless DllMain answers TRUE.
  HMODULE module = kelbrinModule();
  ASSERT_NE(module, nullptr) << KELBRIN_DLL " not loaded, error " << GetLastError();
  const Natives& n = kelbrin();
  const void* natives[] = {
      reinterpret_cast<const void*>(n.getSubkeysNames.function), reinterpret_cast<const void*>(n.getValue.function),
      reinterpret_cast<const void*>(n.getValuesNames.function),  reinterpret_cast<const void*>(n.create.function),
      reinterpret_cast<const void*>(n.remove.function),          reinterpret_cast<const void*>(n.deleteValue.function),
      reinterpret_cast<const void*>(n.setValue.function),        reinterpret_cast<const void*>(n.setDisableMaximize.function),
      reinterpret_cast<const void*>(n.getHwnd.function),         reinterpret_cast<const void*>(n.setTopmost.function),
      reinterpret_cast<const void*>(n.setNotTopmost.function)};
  for (size_t i = 0; i < sizeof natives / sizeof natives[0]; ++i) EXPECT_NE(natives[i], nullptr) << "native " << i;
  EXPECT_EQ(GetProcAddress(module, "JNI_OnLoad"), nullptr);
#ifndef _WIN64
  // Only the form the x86 JVM looks up: neither the plain nor the linker's
  // own stdcall name.
  EXPECT_EQ(GetProcAddress(module, "Java_com_mervalon_util_win32_RegistryKey_getValue"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "Java_com_mervalon_util_win32_RegistryKey_getValue@12"), nullptr);
#endif
}

// Every native works in its stack buffer: the library's own heap functions
// (its C runtime's, which only its start-up code needs, and the process
// heap's) are never called for text of usual length, beyond ASCII included.
TEST(Exports, NativesAllocateNoHeapMemoryOfTheirOwn) {
  ASSERT_NE(kelbrinModule(), nullptr);
  HeapWatch watch(kelbrinModule());
  ASSERT_GE(watch.installed(), 3) << "the library imports no heap function to watch";

  fake_jni::FakeJvm jvm;
  JNIEnv* env = jvm.env();
  const Natives& n = kelbrin();
  std::string path = "Software\\KelbrinTests-" + std::to_string(GetCurrentProcessId()) + "-heap";
  jobject key = jvm.registryKey(path.c_str(), static_cast<jint>(0x80000001u));
  // J\u00FCrgen \u20AC, J\u00FCrgen \u20AC: modified UTF-8 written, read back, and
  // looked up once more as UTF-16 when deleted a second time. A value of
  // 5,000 umlauts as another program stores it: its 10,000 bytes of UTF-16
  // and its 5,000 bytes of ANSI form fit the stack buffer.
  const std::u16string jurgen = u"J\u00FCrgen \u20AC";
  HKEY raw;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr),
            ERROR_SUCCESS);
  const std::wstring umlauts(5000, L'\u00E4');
  RegSetValueExW(raw, L"\u00E4", 0, REG_SZ, reinterpret_cast<const BYTE*>(umlauts.c_str()),
                 static_cast<DWORD>((umlauts.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(raw);
  watch.reset();
  EXPECT_FALSE(n.create(env, key));
  EXPECT_TRUE(n.setValue(env, key, jvm.string("v"), jvm.string("data")));
  EXPECT_TRUE(n.setValue(env, key, jvm.utf16String(jurgen), jvm.utf16String(jurgen)));
  EXPECT_NE(n.getValue(env, key, jvm.string("v")), nullptr);
  EXPECT_NE(n.getValue(env, key, jvm.utf16String(jurgen)), nullptr);
  EXPECT_EQ(jvm.utf16(n.getValue(env, key, jvm.utf16String(u"\u00E4"))),
            std::u16string(umlauts.begin(), umlauts.end()));
  EXPECT_NE(n.getValuesNames(env, key), nullptr);
  EXPECT_NE(n.getSubkeysNames(env, key), nullptr);
  EXPECT_TRUE(n.deleteValue(env, key, jvm.string("v")));
  EXPECT_TRUE(n.deleteValue(env, key, jvm.utf16String(jurgen)));
  EXPECT_FALSE(n.deleteValue(env, key, jvm.utf16String(jurgen)));
  EXPECT_TRUE(n.deleteValue(env, key, jvm.utf16String(u"\u00E4")));
  EXPECT_FALSE(n.remove(env, key));
  EXPECT_EQ(n.getHwnd(env, nullptr, jvm.string("no such window")), 0);
  EXPECT_EQ(n.getHwnd(env, nullptr, jvm.utf16String(u"B\u00F6rse \u2013 \U0001D11E" + std::u16string(490, u'x'))), 0);
  EXPECT_EQ(n.setTopmost(env, nullptr, 0), 0);
  EXPECT_FALSE(n.setDisableMaximize(env, nullptr, jvm.frame("windowless")));
  EXPECT_EQ(watch.cRuntimeCalls(), 0);
  EXPECT_EQ(watch.asked().size(), 0u);
  EXPECT_EQ(watch.blocksFreed(), 0);
}

// The natives keep no state: a run of every native, on every path that
// takes a heap block too, leaves the library's writable sections as they
// were. A buffer or a counter made static by mistake would be shared by the
// JVM's threads; here it shows in a single thread, every run.
TEST(Exports, NativesKeepNoStateInTheLibrary) {
  ASSERT_NE(kelbrinModule(), nullptr);
  fake_jni::FakeJvm jvm;
  JNIEnv* env = jvm.env();
  const Natives& n = kelbrin();
  const std::string path = "Software\\KelbrinTests-" + std::to_string(GetCurrentProcessId()) + "-state";
  jobject key = jvm.registryKey(path.c_str(), static_cast<jint>(0x80000001u));
  const std::vector<SectionBytes> before = writableState(kelbrinModule());
  ASSERT_FALSE(before.empty());
  EXPECT_FALSE(n.create(env, key));
  // A long value as another program stores it: read into a heap block.
  HKEY raw;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_WRITE, &raw), ERROR_SUCCESS);
  const std::wstring longText(9000, L'\u00E4');
  RegSetValueExW(raw, L"long", 0, REG_SZ, reinterpret_cast<const BYTE*>(longText.c_str()),
                 static_cast<DWORD>((longText.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(raw);
  EXPECT_TRUE(n.setValue(env, key, jvm.string("v"), jvm.utf16String(u"J\u00FCrgen")));
  EXPECT_NE(n.getValue(env, key, jvm.string("v")), nullptr);
  EXPECT_NE(n.getValue(env, key, jvm.string("long")), nullptr);
  EXPECT_EQ(n.getValue(env, key, jvm.utf16String(std::u16string(600, u'\u00F6'))), nullptr);
  EXPECT_NE(n.getValuesNames(env, key), nullptr);
  EXPECT_NE(n.getSubkeysNames(env, jvm.registryKey("Software", static_cast<jint>(0x80000001u))), nullptr);
  EXPECT_TRUE(n.deleteValue(env, key, jvm.string("v")));
  EXPECT_TRUE(n.deleteValue(env, key, jvm.string("long")));
  EXPECT_FALSE(n.remove(env, key));
  EXPECT_EQ(n.getHwnd(env, nullptr, jvm.utf16String(std::u16string(1000, u'x'))), 0);
  EXPECT_EQ(n.setTopmost(env, nullptr, 0), 0);
  EXPECT_EQ(n.setNotTopmost(env, nullptr, 0), 0);
  EXPECT_FALSE(n.setDisableMaximize(env, nullptr, jvm.frame("windowless")));
  EXPECT_EQ(firstDifference(before, writableState(kelbrinModule())), "");
}

// Names are read through the wide functions only: the library imports none
// of the ANSI functions that list them. (It reads data through
// RegQueryValueExA only for a name that only that function can spell, in a
// multi-byte code page: registry_text_test.cpp.)
TEST(Exports, TheEnumerationsImportNoAnsiFunction) {
  ASSERT_NE(kelbrinModule(), nullptr);
  for (const char* function : {"RegEnumValueA", "RegEnumKeyA", "RegEnumKeyExA"}) {
    ImportHook hook(kelbrinModule(), "advapi32.dll", function, nullptr);
    EXPECT_FALSE(hook.installed()) << function;
  }
}

namespace {

// Text stored as another program stores it, through the wide functions.
void writeWide(HKEY key, const std::wstring& name, DWORD type, const std::wstring& data) {
  RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

std::u16string units(std::size_t count, char16_t unit) { return std::u16string(count, unit); }

}  // namespace

// Text longer than a native's room on the stack goes into blocks of the
// process heap, each as large as the text needs with its terminator, each
// given back before the native returns. The watch places every block right
// before a page of no access: a write one element past a block's end ends
// the test program at once, every run. The cases come in pairs at each
// room's edge: the longest text that fits it takes no block, one element
// more takes one. A block the heap refuses makes the native give its failure
// value, with nothing pending.
TEST(Exports, LongTextTakesHeapBlocksOfItsSizeGivenBackOnEveryPath) {
  ASSERT_NE(kelbrinModule(), nullptr);
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI forms' sizes are spelled for Windows-1252";
  fake_jni::FakeJvm jvm;
  JNIEnv* env = jvm.env();
  const Natives& n = kelbrin();
  const std::string path = "Software\\KelbrinTests-" + std::to_string(GetCurrentProcessId()) + "-heap-blocks";
  jobject key = jvm.registryKey(path.c_str(), static_cast<jint>(0x80000001u));
  HKEY raw;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr),
            ERROR_SUCCESS);
  // Data of another type, decoded from Windows-1252 (0xE4 is \u00E4).
  for (std::size_t count : {5333u, 5334u, 16000u}) {
    const std::string bytes(count, '\xE4');
    RegSetValueExA(raw, ("bytes" + std::to_string(count)).c_str(), 0, REG_BINARY,
                   reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(count));
  }
  // Text as another program stores it.
  for (std::size_t count : {5333u, 5334u, 7000u, 9000u})
    writeWide(raw, L"umlauts" + std::to_wstring(count), REG_SZ, std::wstring(count, L'\u00E4'));
  for (std::size_t count : {8000u, 8001u}) writeWide(raw, L"ascii" + std::to_wstring(count), REG_SZ, std::wstring(count, L'a'));
  RegCloseKey(raw);
  // Keys with one value each, named by another program.
  auto keyWithName = [&](const std::string& below, const std::u16string& name) {
    const std::string keyPath = path + "\\" + below;
    HKEY k;
    RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    writeWide(k, std::wstring(name.begin(), name.end()), REG_SZ, L"x");
    RegCloseKey(k);
    return jvm.registryKey(keyPath.c_str(), static_cast<jint>(0x80000001u));
  };
  auto read = [&](const char* name) { return jvm.utf16(n.getValue(env, key, jvm.string(name))); };
  auto list = [&](jobject k) {
    jobjectArray names = n.getValuesNames(env, k);
    return names != nullptr ? jvm.utf16Strings(names) : Names16{};
  };
  struct Case {
    std::string what;
    std::function<bool()> succeeded;
    bool result;  // when the heap gives every block
    std::vector<std::size_t> least;  // the bytes each block needs at least: the text with its terminator
  };
  const Case cases[] = {
      // The title's UTF-16: 511 units and the terminator on the stack.
      {"getHwnd of a title of 511 units",
       [&] { return n.getHwnd(env, nullptr, jvm.utf16String(units(511, u'\u00F6'))) != 0; }, false, {}},
      {"getHwnd of a title of 512 units",
       [&] { return n.getHwnd(env, nullptr, jvm.utf16String(units(512, u'\u00F6'))) != 0; }, false, {513 * 2}},
      {"getHwnd of a title of 1,000 units",
       [&] { return n.getHwnd(env, nullptr, jvm.utf16String(units(1000, u'\u00F6'))) != 0; }, false, {1001 * 2}},
      // Bytes decoded: their units beside them in the stack buffer.
      {"getValue of 5,333 bytes, decoded", [&] { return read("bytes5333") == units(5333, u'\u00E4'); }, true, {}},
      {"getValue of 5,334 bytes, decoded", [&] { return read("bytes5334") == units(5334, u'\u00E4'); }, true,
       {5334 * 2}},
      {"getValue of 16,000 bytes, decoded", [&] { return read("bytes16000") == units(16000, u'\u00E4'); }, true,
       {16000 * 2}},
      // Text: its ANSI form beside it in the stack buffer.
      {"getValue of 5,333 umlauts", [&] { return read("umlauts5333") == units(5333, u'\u00E4'); }, true, {}},
      {"getValue of 5,334 umlauts, their ANSI form", [&] { return read("umlauts5334") == units(5334, u'\u00E4'); },
       true, {5335}},
      {"getValue of 7,000 umlauts, their ANSI form", [&] { return read("umlauts7000") == units(7000, u'\u00E4'); },
       true, {7001}},
      // Text beyond the stack buffer, read again into one heap block that
      // also holds its ANSI form.
      {"getValue of 8,000 characters", [&] { return read("ascii8000") == units(8000, u'a'); }, true, {}},
      {"getValue of 8,001 characters, read again on the heap",
       [&] { return read("ascii8001") == units(8001, u'a'); }, true, {8002 * 2}},
      {"getValue of 9,000 umlauts, read again on the heap",
       [&] { return read("umlauts9000") == units(9000, u'\u00E4'); }, true, {9001 * 2}},
      // Names, as the text above.
      {"getValuesNames of a name of 5,333 umlauts",
       [&, k = keyWithName("n5333", units(5333, u'\u00F6'))] { return list(k) == Names16{units(5333, u'\u00F6')}; },
       true, {}},
      {"getValuesNames of a name of 5,334 umlauts, its ANSI form",
       [&, k = keyWithName("n5334", units(5334, u'\u00F6'))] { return list(k) == Names16{units(5334, u'\u00F6')}; },
       true, {5335}},
      {"getValuesNames of a name of 7,000 umlauts, its ANSI form",
       [&, k = keyWithName("n7000", units(7000, u'\u00F6'))] { return list(k) == Names16{units(7000, u'\u00F6')}; },
       true, {7001}},
      {"getValuesNames of a name of 8,000 characters",
       [&, k = keyWithName("n8000", units(8000, u'n'))] { return list(k) == Names16{units(8000, u'n')}; }, true, {}},
      {"getValuesNames of a name of 8,001 characters, read again on the heap",
       [&, k = keyWithName("n8001", units(8001, u'n'))] { return list(k) == Names16{units(8001, u'n')}; }, true,
       {8002 * 2}},
      // A name looked up twice: its bytes as the ANSI functions read them
      // (up to 768 units on the stack), then its UTF-16 (up to 256).
      {"getValue by a name of 256 umlauts",
       [&] { return n.getValue(env, key, jvm.utf16String(units(256, u'\u00F6'))) != nullptr; }, false, {}},
      {"getValue by a name of 257 umlauts",
       [&] { return n.getValue(env, key, jvm.utf16String(units(257, u'\u00F6'))) != nullptr; }, false, {258 * 2}},
      {"getValue by a name of 257 CJK characters (771 bytes)",
       [&] { return n.getValue(env, key, jvm.utf16String(units(257, u'\u4E2D'))) != nullptr; }, false,
       {772 * 2, 258 * 2}},
      {"getValue by a name of 600 umlauts (1,200 bytes)",
       [&] { return n.getValue(env, key, jvm.utf16String(units(600, u'\u00F6'))) != nullptr; }, false,
       {1201 * 2, 601 * 2}},
      {"deleteValue by a name of 257 umlauts",
       [&] { return n.deleteValue(env, key, jvm.utf16String(units(257, u'\u00F6'))); }, false, {258 * 2}},
  };
  for (const Case& c : cases) {
    const int blocks = static_cast<int>(c.least.size());
    for (int refused = 0; refused <= blocks; ++refused) {
      const std::string what = c.what + ", block " + std::to_string(refused) + " refused";
      HeapWatch watch(kelbrinModule());
      ASSERT_GE(watch.installed(), 3);
      watch.refuse(refused);
      EXPECT_EQ(c.succeeded(), refused == 0 && c.result) << what;
      EXPECT_EQ(watch.asked().size(), static_cast<std::size_t>(refused == 0 ? blocks : refused)) << what;
      for (std::size_t i = 0; i < watch.asked().size() && i < c.least.size(); ++i)
        EXPECT_GE(watch.asked()[i], c.least[i]) << what << ": block " << i + 1;
      EXPECT_EQ(watch.blocksFreed(), watch.blocksHandedOut()) << what;
      EXPECT_EQ(watch.cRuntimeCalls(), 0) << what;
      EXPECT_EQ(jvm.pendingException(), "") << what;
      EXPECT_EQ(jvm.unreleasedStrings(), 0) << what;
    }
  }
  RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
}
