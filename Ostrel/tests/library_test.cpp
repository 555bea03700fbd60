// The natives of the built Ostrel64.dll, with its shell call answered by a
// recorder at its import (nothing is started) and its heap blocks watched
// there: each string beyond its room on the stack takes a block as large as
// the string with its terminator, placed right before a page of no access,
// so that a write one element past its end ends the program at once, every
// run; and the library keeps no state between calls.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_jni.h"
#include "heap_watch.h"
#include "import_hook.h"
#include "module_state.h"
#include "test_program.h"

namespace {

using StartAsAdmin = jboolean(JNICALL*)(JNIEnv*, jclass, jint, jstring, jstring, jstring);

HMODULE ostrel() {
  static HMODULE library = LoadLibraryA(test_program::besideSelf(OSTREL_DLL).c_str());
  return library;
}

StartAsAdmin startAsAdmin() {
  return reinterpret_cast<StartAsAdmin>(reinterpret_cast<void*>(
      GetProcAddress(ostrel(), "Java_com_mervalon_module_updater_data_core_Ostrel_startAsAdmin")));
}

// What the shell was given, copied at the call.
struct ShellRequest {
  std::wstring file, parameters, directory;
};
std::vector<ShellRequest> requests;

std::wstring copyOf(const wchar_t* text) { return text != nullptr ? text : L"<null>"; }

BOOL WINAPI recordShellRequest(SHELLEXECUTEINFOW* request) {
  requests.push_back({copyOf(request->lpFile), copyOf(request->lpParameters), copyOf(request->lpDirectory)});
  return TRUE;
}

std::wstring wide(const std::u16string& units) { return std::wstring(units.begin(), units.end()); }

}  // namespace

TEST(StartAsAdminHeap, StringsBeyondTheStackTakeBlocksOfTheirSizeGivenBack) {
  ASSERT_NE(startAsAdmin(), nullptr) << OSTREL_DLL " not loaded, error " << GetLastError();
  ImportHook shell(ostrel(), "shell32.dll", "ShellExecuteExW", reinterpret_cast<void*>(recordShellRequest));
  ASSERT_TRUE(shell.installed());
  fake_jni::FakeJvm jvm;
  // Up to 511 units and the terminator on the stack; beyond, a block each.
  for (std::size_t length : {511u, 512u, 40000u}) {
    const std::u16string file = u"C:\\" + std::u16string(length - 3, u'\u00E4');
    const std::u16string parameters(length, u'p');
    const std::u16string directory = u"D:\\" + std::u16string(length - 3, u'\u00F6');
    const std::size_t least = (length + 1) * sizeof(wchar_t);
    const int blocks = length > 511 ? 3 : 0;
    for (int refused = 0; refused <= blocks; ++refused) {
      const std::string what = std::to_string(length) + " units, block " + std::to_string(refused) + " refused";
      requests.clear();
      HeapWatch watch(ostrel());
      ASSERT_GE(watch.installed(), 2) << what;
      watch.refuse(refused);
      const jboolean started = startAsAdmin()(jvm.env(), nullptr, 0, jvm.utf16String(file),
                                              jvm.utf16String(parameters), jvm.utf16String(directory));
      EXPECT_EQ(started, refused == 0 ? JNI_TRUE : JNI_FALSE) << what;
      EXPECT_EQ(watch.asked().size(), static_cast<std::size_t>(refused == 0 ? blocks : refused)) << what;
      for (std::size_t size : watch.asked()) EXPECT_GE(size, least) << what;
      EXPECT_EQ(watch.blocksFreed(), watch.blocksHandedOut()) << what;
      EXPECT_EQ(watch.cRuntimeCalls(), 0) << what;
      EXPECT_EQ(jvm.pendingException(), "") << what;
      if (refused == 0) {
        EXPECT_EQ(requests.size(), 1u) << what;
        if (requests.size() != 1) continue;
        EXPECT_EQ(requests[0].file, wide(file)) << what;
        EXPECT_EQ(requests[0].parameters, wide(parameters)) << what;
        EXPECT_EQ(requests[0].directory, wide(directory)) << what;
      } else {
        EXPECT_TRUE(requests.empty()) << what;
      }
    }
  }
}

// No native writes the library's own memory: what a thread leaves there
// would be another thread's (and a static buffer shows here in one thread).
TEST(OstrelNatives, KeepNoStateInTheLibrary) {
  ASSERT_NE(startAsAdmin(), nullptr);
  ImportHook shell(ostrel(), "shell32.dll", "ShellExecuteExW", reinterpret_cast<void*>(recordShellRequest));
  ASSERT_TRUE(shell.installed());
  using TimeZoneNative = jlong(JNICALL*)(JNIEnv*, jclass);
  const auto getTZ = reinterpret_cast<TimeZoneNative>(
      reinterpret_cast<void*>(GetProcAddress(ostrel(), "Java_com_mervalon_module_updater_data_core_Ostrel_getTZ")));
  const auto isDayLight = reinterpret_cast<jboolean(JNICALL*)(JNIEnv*, jclass)>(reinterpret_cast<void*>(
      GetProcAddress(ostrel(), "Java_com_mervalon_module_updater_data_core_Ostrel_isDayLight")));
  ASSERT_NE(getTZ, nullptr);
  ASSERT_NE(isDayLight, nullptr);
  fake_jni::FakeJvm jvm;
  const std::vector<SectionBytes> before = writableState(ostrel());
  ASSERT_FALSE(before.empty());
  for (std::size_t length : {10u, 40000u}) {
    EXPECT_TRUE(startAsAdmin()(jvm.env(), nullptr, 0, jvm.utf16String(std::u16string(length, u'f')),
                               jvm.utf16String(u"/quiet"), nullptr));
  }
  EXPECT_FALSE(startAsAdmin()(jvm.env(), nullptr, 0, nullptr, nullptr, nullptr));
  getTZ(jvm.env(), nullptr);
  isDayLight(jvm.env(), nullptr);
  EXPECT_EQ(firstDifference(before, writableState(ostrel())), "");
}
