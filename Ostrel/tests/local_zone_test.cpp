// The time-zone natives of the built library against the machine's own zone,
// wherever the test runs (on Windows, the zone set in its settings): the
// offset is the one the system applies to the current moment when it turns
// UTC into local time, and daylight time is in force exactly when that
// offset is not the zone's standard offset.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "test_program.h"

namespace {

using GetTz = int64_t(__cdecl*)(void*, void*);
using IsDayLight = unsigned char(__cdecl*)(void*, void*);

int64_t ticks(const SYSTEMTIME& time) {
  FILETIME file{};
  SystemTimeToFileTime(&time, &file);
  return (static_cast<int64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

struct Expected {
  int64_t offsetMillis;
  bool daylight;
};

// What the system says of this moment, from its zone's rules.
Expected systemAnswer() {
  SYSTEMTIME utc{}, local{};
  GetSystemTime(&utc);
  EXPECT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
  TIME_ZONE_INFORMATION zone{};
  GetTimeZoneInformation(&zone);
  const int64_t offset = (ticks(local) - ticks(utc)) / 10000;
  const int64_t standard = -static_cast<int64_t>(zone.Bias + zone.StandardBias) * 60000;
  return {offset, offset != standard};
}

TEST(LocalZone, TheNativesAnswerAsTheSystemConvertsTheCurrentMoment) {
  HMODULE library = LoadLibraryA(test_program::besideSelf(OSTREL_DLL).c_str());
  ASSERT_NE(library, nullptr) << OSTREL_DLL << ": error " << GetLastError();
  auto getTz = reinterpret_cast<GetTz>(reinterpret_cast<void*>(
      GetProcAddress(library, "Java_com_mervalon_module_updater_data_core_Ostrel_getTZ")));
  auto isDayLight = reinterpret_cast<IsDayLight>(reinterpret_cast<void*>(
      GetProcAddress(library, "Java_com_mervalon_module_updater_data_core_Ostrel_isDayLight")));
  ASSERT_NE(getTz, nullptr);
  ASSERT_NE(isDayLight, nullptr);

  // A clock change between the two looks may give either moment's answer.
  const Expected before = systemAnswer();
  // Neither native uses the JNI environment or the class.
  const int64_t offset = getTz(nullptr, nullptr);
  const bool daylight = isDayLight(nullptr, nullptr) != 0;
  const Expected after = systemAnswer();
  const bool asBefore = offset == before.offsetMillis && daylight == before.daylight;
  const bool asAfter = offset == after.offsetMillis && daylight == after.daylight;
  EXPECT_TRUE(asBefore || asAfter) << "natives: offset " << offset << " ms, daylight " << daylight
                                   << "; system: offset " << before.offsetMillis << " ms, daylight "
                                   << before.daylight;
  std::printf("local zone: offset %lld ms, daylight time %s\n", static_cast<long long>(offset),
              daylight ? "in force" : "not in force");
  FreeLibrary(library);
}

}  // namespace
