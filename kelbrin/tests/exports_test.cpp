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

using Names16 = std::vector<std::optional<std::u16string>>;

namespace {

// The names an enumeration gave; none for null.
Names16 listed(fake_jni::FakeJvm& jvm, jobjectArray names) {
  return names != nullptr ? jvm.utf16Strings(names) : Names16{};
}

}  // namespace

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

// The reads go through the wide functions only: the library imports none of
// the ANSI functions that read names or data.
TEST(Exports, TheReadsImportNoAnsiReadFunction) {
  ASSERT_NE(kelbrinModule(), nullptr);
  for (const char* function : {"RegQueryValueExA", "RegEnumValueA", "RegEnumKeyA", "RegEnumKeyExA"}) {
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

}  // namespace

// Text longer than a native's room on the stack goes into blocks of the
// process heap, each as large as the text needs with its terminator, each
// given back before the native returns. The watch places every block right
// before a page of no access: a write one element past a block's end ends
// the test program at once, every run. A block the heap refuses makes the
// native give its failure value, with nothing pending.
TEST(Exports, LongTextTakesHeapBlocksOfItsSizeGivenBackOnEveryPath) {
  ASSERT_NE(kelbrinModule(), nullptr);
  fake_jni::FakeJvm jvm;
  JNIEnv* env = jvm.env();
  const Natives& n = kelbrin();
  std::string path = "Software\\KelbrinTests-" + std::to_string(GetCurrentProcessId()) + "-heap-blocks";
  jobject key = jvm.registryKey(path.c_str(), static_cast<jint>(0x80000001u));
  const std::string raw6000 = path + "\\ansi6000", raw9000 = path + "\\long9000";
  jobject key6000 = jvm.registryKey(raw6000.c_str(), static_cast<jint>(0x80000001u));
  jobject key9000 = jvm.registryKey(raw9000.c_str(), static_cast<jint>(0x80000001u));
  HKEY raw;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr),
            ERROR_SUCCESS);
  const std::string ansi(16000, '\xE4');  // Windows-1252: 16,000 times \u00E4
  RegSetValueExA(raw, "ansi", 0, REG_BINARY, reinterpret_cast<const BYTE*>(ansi.data()), 16000);
  // 6,000 umlauts fit the stack buffer as UTF-16 (12,000 bytes), but their
  // ANSI form (6,001 bytes) not beside them; 9,000 don't fit as UTF-16.
  writeWide(raw, L"umlauts6000", REG_SZ, std::wstring(6000, L'\u00E4'));
  writeWide(raw, L"umlauts9000", REG_SZ, std::wstring(9000, L'\u00E4'));
  RegCloseKey(raw);
  for (const auto& [below, name] : {std::pair{raw6000, std::wstring(6000, L'\u00F6')},
                                    std::pair{raw9000, std::wstring(9000, L'\u00F6')}}) {
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, below.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr),
              ERROR_SUCCESS);
    writeWide(raw, name, REG_SZ, L"x");
    RegCloseKey(raw);
  }
  const bool cp1252 = GetACP() == 1252;

  const struct {
    const char* what;
    std::function<bool()> succeeded;
    bool result;  // when the heap gives every block
    std::vector<std::size_t> least;  // the bytes each block needs at least: the text with its terminator
  } cases[] = {
      {"getHwnd of a title of 1,000 units",
       [&] { return n.getHwnd(env, nullptr, jvm.utf16String(std::u16string(1000, u'\u00F6'))) != 0; }, false,
       {1001 * 2}},
      {"getValue of 16,000 ANSI bytes, decoded",
       [&] { return jvm.utf16(n.getValue(env, key, jvm.string("ansi"))) == std::u16string(16000, u'\u00E4'); },
       cp1252, {16000 * 2}},
      {"getValue of 6,000 umlauts, their ANSI form",
       [&] {
         return jvm.utf16(n.getValue(env, key, jvm.string("umlauts6000"))) == std::u16string(6000, u'\u00E4');
       },
       true, {cp1252 ? 6001u : 0u}},
      {"getValue of 9,000 umlauts, read again on the heap",
       [&] {
         return jvm.utf16(n.getValue(env, key, jvm.string("umlauts9000"))) == std::u16string(9000, u'\u00E4');
       },
       true, {9001 * 2}},
      {"getValuesNames of a name of 6,000 umlauts, its ANSI form",
       [&] { return listed(jvm, n.getValuesNames(env, key6000)) == Names16{std::u16string(6000, u'\u00F6')}; },
       true, {cp1252 ? 6001u : 0u}},
      {"getValuesNames of a name of 9,000 umlauts, read again on the heap",
       [&] { return listed(jvm, n.getValuesNames(env, key9000)) == Names16{std::u16string(9000, u'\u00F6')}; },
       true, {9001 * 2}},
      // The name read as the ANSI functions read its bytes, then its UTF-16.
      {"getValue by a name of 600 umlauts, looked up twice",
       [&] { return n.getValue(env, key, jvm.utf16String(std::u16string(600, u'\u00F6'))) != nullptr; }, false,
       {1201 * 2, 601 * 2}},
      {"deleteValue by a name of 600 umlauts, looked up twice",
       [&] { return n.deleteValue(env, key, jvm.utf16String(std::u16string(600, u'\u00F6'))); }, false, {601 * 2}},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> least;
    for (std::size_t size : c.least)
      if (size > 0) least.push_back(size);
    const int blocks = static_cast<int>(least.size());
    for (int refused = 0; refused <= blocks; ++refused) {
      const std::string what = std::string(c.what) + ", block " + std::to_string(refused) + " refused";
      HeapWatch watch(kelbrinModule());
      ASSERT_GE(watch.installed(), 3);
      watch.refuse(refused);
      EXPECT_EQ(c.succeeded(), refused == 0 && c.result) << what;
      ASSERT_EQ(watch.asked().size(), static_cast<std::size_t>(refused == 0 ? blocks : refused)) << what;
      for (std::size_t i = 0; i < watch.asked().size(); ++i)
        EXPECT_GE(watch.asked()[i], least[i]) << what << ": block " << i + 1;
      EXPECT_EQ(watch.blocksFreed(), watch.blocksHandedOut()) << what;
      EXPECT_EQ(watch.cRuntimeCalls(), 0) << what;
      EXPECT_EQ(jvm.pendingException(), "") << what;
      EXPECT_EQ(jvm.unreleasedStrings(), 0) << what;
    }
  }
  RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
}
