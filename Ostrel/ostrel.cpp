// Natives of com.mervalon.module.updater.data.core.Ostrel.
#include <com_mervalon_module_updater_data_core_Ostrel.h>

#include <windows.h>

#include "elevated_start.h"
#include "java_wide_string.h"
#include "utc_offset.h"

// The file, parameters and directory reach the shell as the Java strings'
// UTF-16 (ShellExecuteExW), whole whatever their length: each on the stack up
// to 511 characters, in a heap block beyond, freed on every path. A string
// with U+0000 can't reach the shell whole; then, as for a null file or a
// heap without room, the shell is not called and the answer is false.
JNIEXPORT jboolean JNICALL Java_com_mervalon_module_updater_data_core_Ostrel_startAsAdmin(
    JNIEnv* env, jclass, jint hwnd, jstring file, jstring parameters, jstring directory) {
  if (file == nullptr) return JNI_FALSE;
  Scratch<wchar_t, 512> fileRoom, parameterRoom, directoryRoom;
  const wchar_t* fileText = wideString(env, file, fileRoom);
  if (fileText == nullptr) return JNI_FALSE;
  const wchar_t* parameterText = nullptr;
  if (parameters != nullptr) {
    parameterText = wideString(env, parameters, parameterRoom);
    if (parameterText == nullptr) return JNI_FALSE;
  }
  const wchar_t* directoryText = nullptr;
  if (directory != nullptr) {
    directoryText = wideString(env, directory, directoryRoom);
    if (directoryText == nullptr) return JNI_FALSE;
  }
  return runElevated(windowFromJava(hwnd), fileText, parameterText, directoryText) ? JNI_TRUE : JNI_FALSE;
}

// Both time-zone natives ask the system anew at every call. The structure is
// zero-filled so that a failed query gives the offset 0.
JNIEXPORT jlong JNICALL Java_com_mervalon_module_updater_data_core_Ostrel_getTZ(JNIEnv*, jclass) {
  TIME_ZONE_INFORMATION zone{};
  DWORD status = GetTimeZoneInformation(&zone);
  return utcOffsetMillis(status, zone.Bias, zone.StandardBias, zone.DaylightBias);
}

JNIEXPORT jboolean JNICALL Java_com_mervalon_module_updater_data_core_Ostrel_isDayLight(JNIEnv*, jclass) {
  TIME_ZONE_INFORMATION zone{};
  return GetTimeZoneInformation(&zone) == TIME_ZONE_ID_DAYLIGHT ? JNI_TRUE : JNI_FALSE;
}
