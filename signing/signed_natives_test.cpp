// The signed libraries of a signed copy of dist/ load as the JVM loads them
// and answer a native call: a signature must never break loading. The copy's
// folder comes from ZANTIQ_SIGNED_DIST (a Linux path). The x86 tree checks
// Kelbrin.dll, the x64 tree Kelbrin64.dll and Ostrel64.dll.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fake_jni.h"
#include "kelbrin_host.h"

namespace {

std::string signedFile(const char* name) {
  const char* dir = std::getenv("ZANTIQ_SIGNED_DIST");
  std::string path = std::string("Z:") + (dir != nullptr ? dir : "") + "/" + name;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

template <typename F>
F exported(HMODULE library, const char* jniName, int argumentBytes) {
  return reinterpret_cast<F>(
      reinterpret_cast<void*>(GetProcAddress(library, exportName(jniName, argumentBytes).c_str())));
}

TEST(SignedLibraries, KelbrinFindsAWindowByItsTitle) {
#ifdef _WIN64
  const char* name = "Kelbrin64.dll";
#else
  const char* name = "Kelbrin.dll";
#endif
  HMODULE library = LoadLibraryA(signedFile(name).c_str());
  ASSERT_NE(library, nullptr) << signedFile(name) << ": error " << GetLastError();
  using GetHwnd = jint(JNICALL*)(JNIEnv*, jclass, jstring);
  auto getHwnd = exported<GetHwnd>(
      library, "Java_com_mervalon_brokerage_quessel_gui_winterface_WInterface_getHwnd", 12);
  ASSERT_NE(getHwnd, nullptr);

  std::string title = "signed Kelbrin " + std::to_string(GetCurrentProcessId());
  HWND window = CreateWindowExA(0, "STATIC", title.c_str(), WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  fake_jni::FakeJvm jvm;
  EXPECT_EQ(getHwnd(jvm.env(), nullptr, jvm.string(title.c_str())),
            static_cast<jint>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window))));
  DestroyWindow(window);
  FreeLibrary(library);
}

#ifdef _WIN64
TEST(SignedLibraries, OstrelTellsTheUtcOffsetInForce) {
  HMODULE library = LoadLibraryA(signedFile("Ostrel64.dll").c_str());
  ASSERT_NE(library, nullptr) << signedFile("Ostrel64.dll") << ": error " << GetLastError();
  using GetTz = jlong(JNICALL*)(JNIEnv*, jclass);
  using IsDayLight = jboolean(JNICALL*)(JNIEnv*, jclass);
  auto getTz = exported<GetTz>(library, "Java_com_mervalon_module_updater_data_core_Ostrel_getTZ", 8);
  auto isDayLight =
      exported<IsDayLight>(library, "Java_com_mervalon_module_updater_data_core_Ostrel_isDayLight", 8);
  ASSERT_NE(getTz, nullptr);
  ASSERT_NE(isDayLight, nullptr);

  // Neither native uses the JNI environment or the class.
  TIME_ZONE_INFORMATION zone;
  DWORD status = GetTimeZoneInformation(&zone);
  LONG bias = zone.Bias + (status == TIME_ZONE_ID_DAYLIGHT   ? zone.DaylightBias
                           : status == TIME_ZONE_ID_STANDARD ? zone.StandardBias
                                                             : 0);
  EXPECT_EQ(getTz(nullptr, nullptr), -static_cast<jlong>(bias) * 60000);
  EXPECT_EQ(isDayLight(nullptr, nullptr) != JNI_FALSE, status == TIME_ZONE_ID_DAYLIGHT);
  FreeLibrary(library);
}
#endif

}  // namespace
