#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "import_hook.h"
#include "kelbrin_host.h"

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

namespace {

int heapCalls;
void* __cdecl mallocHook(size_t size) {
  ++heapCalls;
  return malloc(size);
}
void* __cdecl callocHook(size_t count, size_t size) {
  ++heapCalls;
  return calloc(count, size);
}
void* __cdecl reallocHook(void* block, size_t size) {
  ++heapCalls;
  return realloc(block, size);
}
void __cdecl freeHook(void* block) {
  ++heapCalls;
  free(block);
}

// The process heap, which the natives take only for text longer than their
// stack's room: blocks handed out and given back, and a block refused on
// request (the nth HeapAlloc from now on).
int heapBlocks, heapBlocksFreed, refuseHeapBlock;
LPVOID WINAPI heapAllocHook(HANDLE heap, DWORD flags, SIZE_T size) {
  if (refuseHeapBlock > 0 && --refuseHeapBlock == 0) return nullptr;
  LPVOID block = HeapAlloc(heap, flags, size);
  if (block != nullptr) ++heapBlocks;
  return block;
}
BOOL WINAPI heapFreeHook(HANDLE heap, DWORD flags, LPVOID block) {
  ++heapBlocksFreed;
  return HeapFree(heap, flags, block);
}

// Hooks on the library's heap functions for the span of a test.
class HeapWatch {
 public:
  HeapWatch() {
    const struct {
      const char* dll;
      const char* name;
      void* hook;
    } functions[] = {{"msvcrt.dll", "malloc", reinterpret_cast<void*>(mallocHook)},
                     {"msvcrt.dll", "calloc", reinterpret_cast<void*>(callocHook)},
                     {"msvcrt.dll", "realloc", reinterpret_cast<void*>(reallocHook)},
                     {"msvcrt.dll", "free", reinterpret_cast<void*>(freeHook)},
                     {"kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(heapAllocHook)},
                     {"kernel32.dll", "HeapFree", reinterpret_cast<void*>(heapFreeHook)}};
    for (const auto& f : functions) {
      hooks_.push_back(std::make_unique<ImportHook>(kelbrinModule(), f.dll, f.name, f.hook));
      if (hooks_.back()->installed()) ++installed;
    }
    heapCalls = heapBlocks = heapBlocksFreed = refuseHeapBlock = 0;
  }
  int installed = 0;

 private:
  std::vector<std::unique_ptr<ImportHook>> hooks_;
};

}  // namespace

// Every native works in its stack buffer: the library's own heap functions
// (its C runtime's, which only its start-up code needs, and the process
// heap's) are never called for text of usual length, beyond ASCII included.
TEST(Exports, NativesAllocateNoHeapMemoryOfTheirOwn) {
  ASSERT_NE(kelbrinModule(), nullptr);
  HeapWatch watch;
  ASSERT_GE(watch.installed, 3) << "the library imports no heap function to watch";

  fake_jni::FakeJvm jvm;
  JNIEnv* env = jvm.env();
  const Natives& n = kelbrin();
  std::string path = "Software\\KelbrinTests-" + std::to_string(GetCurrentProcessId()) + "-heap";
  jobject key = jvm.registryKey(path.c_str(), static_cast<jint>(0x80000001u));
  // J\u00FCrgen \u20AC, Jürgen €: modified UTF-8 written, read back, and
  // looked up once more in the ANSI code page when deleted a second time.
  const std::u16string jurgen = u"J\u00FCrgen \u20AC";
  heapCalls = 0;
  EXPECT_FALSE(n.create(env, key));
  EXPECT_TRUE(n.setValue(env, key, jvm.string("v"), jvm.string("data")));
  EXPECT_TRUE(n.setValue(env, key, jvm.utf16String(jurgen), jvm.utf16String(jurgen)));
  EXPECT_NE(n.getValue(env, key, jvm.string("v")), nullptr);
  EXPECT_NE(n.getValue(env, key, jvm.utf16String(jurgen)), nullptr);
  EXPECT_NE(n.getValuesNames(env, key), nullptr);
  EXPECT_NE(n.getSubkeysNames(env, key), nullptr);
  EXPECT_TRUE(n.deleteValue(env, key, jvm.string("v")));
  EXPECT_TRUE(n.deleteValue(env, key, jvm.utf16String(jurgen)));
  EXPECT_FALSE(n.deleteValue(env, key, jvm.utf16String(jurgen)));
  EXPECT_FALSE(n.remove(env, key));
  EXPECT_EQ(n.getHwnd(env, nullptr, jvm.string("no such window")), 0);
  EXPECT_EQ(n.getHwnd(env, nullptr, jvm.utf16String(u"B\u00F6rse \u2013 \U0001D11E" + std::u16string(490, u'x'))), 0);
  EXPECT_EQ(n.setTopmost(env, nullptr, 0), 0);
  EXPECT_FALSE(n.setDisableMaximize(env, nullptr, jvm.frame("windowless")));
  EXPECT_EQ(heapCalls, 0);
  EXPECT_EQ(heapBlocks, 0);
  EXPECT_EQ(heapBlocksFreed, 0);
}

// Text longer than a native's room on the stack goes into blocks of the
// process heap, each given back before the native returns; a block the heap
// refuses makes the native give its failure value, with nothing pending.
TEST(Exports, LongTextTakesHeapBlocksGivenBackOnEveryPath) {
  ASSERT_NE(kelbrinModule(), nullptr);
  fake_jni::FakeJvm jvm;
  JNIEnv* env = jvm.env();
  const Natives& n = kelbrin();
  std::string path = "Software\\KelbrinTests-" + std::to_string(GetCurrentProcessId()) + "-heap-blocks";
  jobject key = jvm.registryKey(path.c_str(), static_cast<jint>(0x80000001u));
  ASSERT_FALSE(n.create(env, key));
  HKEY raw;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_WRITE, &raw), ERROR_SUCCESS);
  const std::string ansi(16000, '\xE4');  // Windows-1252: 16,000 times \u00E4
  RegSetValueExA(raw, "ansi", 0, REG_BINARY, reinterpret_cast<const BYTE*>(ansi.data()), 16000);
  RegCloseKey(raw);

  const struct {
    const char* what;
    std::function<bool()> succeeded;
    bool result;  // when the heap gives every block
    int blocks;
  } cases[] = {
      {"getValue of 16,000 ANSI bytes", [&] { return n.getValue(env, key, jvm.string("ansi")) != nullptr; }, true, 1},
      {"getHwnd of a title of 1,000 units",
       [&] { return n.getHwnd(env, nullptr, jvm.utf16String(std::u16string(1000, u'\u00F6'))) != 0; }, false, 1},
      // The name in UTF-16, its ANSI form and that form read back.
      {"getValue by a name of 600 umlauts, looked up twice",
       [&] { return n.getValue(env, key, jvm.utf16String(std::u16string(600, u'\u00F6'))) != nullptr; }, false, 3},
  };
  for (const auto& c : cases) {
    for (int refused = 0; refused <= c.blocks; ++refused) {
      HeapWatch watch;
      ASSERT_GE(watch.installed, 3);
      refuseHeapBlock = refused;
      EXPECT_EQ(c.succeeded(), refused == 0 && c.result) << c.what << ", block " << refused << " refused";
      EXPECT_EQ(heapBlocks, refused == 0 ? c.blocks : refused - 1) << c.what << ", block " << refused << " refused";
      EXPECT_EQ(heapBlocksFreed, heapBlocks) << c.what << ", block " << refused << " refused";
      EXPECT_EQ(heapCalls, 0) << c.what;
      EXPECT_EQ(jvm.pendingException(), "") << c.what;
      EXPECT_EQ(jvm.unreleasedStrings(), 0) << c.what;
    }
  }

  // A name whose text can't be made (here: no block for its decoding) stays
  // null in the list, and the others are listed.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_WRITE, &raw), ERROR_SUCCESS);
  const std::string longName(1100, '\xE4');
  RegSetValueExA(raw, longName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
  RegCloseKey(raw);
  for (int refused : {0, 1}) {
    HeapWatch watch;
    refuseHeapBlock = refused;
    std::vector<std::optional<std::u16string>> names = jvm.utf16Strings(n.getValuesNames(env, key));
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[refused ? 1 : 0], u"ansi") << refused;
    EXPECT_TRUE(names[refused ? 0 : 1] == (refused ? std::nullopt : std::optional<std::u16string>(
                                                                        std::u16string(1100, u'\u00E4'))))
        << refused;
    EXPECT_EQ(heapBlocksFreed, heapBlocks);
    EXPECT_EQ(jvm.pendingException(), "");
  }
  RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
}
