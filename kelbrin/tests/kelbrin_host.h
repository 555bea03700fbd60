// Loads the built library as the JVM does and resolves every native by its
// exact export name: the JNI name on x64, "_Name@N" on x86.
#ifndef KELBRIN_TESTS_KELBRIN_HOST_H
#define KELBRIN_TESTS_KELBRIN_HOST_H

#include <windows.h>

#include <com_mervalon_brokerage_quessel_gui_winterface_WInterface.h>
#include <com_mervalon_util_win32_RegistryKey.h>
#include <com_mervalon_util_win32_WindowsHandling.h>

#include <string>

#include "fake_jni.h"

// Each native is called as the JVM calls it, in a frame of local references
// of its own (fake_jni::Native).
template <typename F>
using Native = fake_jni::Native<F>;

struct Natives {
  Native<decltype(&Java_com_mervalon_util_win32_RegistryKey_getSubkeysNames)> getSubkeysNames;
  Native<decltype(&Java_com_mervalon_util_win32_RegistryKey_getValue)> getValue;
  Native<decltype(&Java_com_mervalon_util_win32_RegistryKey_getValuesNames)> getValuesNames;
  Native<decltype(&Java_com_mervalon_util_win32_RegistryKey_create)> create;
  Native<decltype(&Java_com_mervalon_util_win32_RegistryKey_delete)> remove;  // delete
  Native<decltype(&Java_com_mervalon_util_win32_RegistryKey_deleteValue)> deleteValue;
  Native<decltype(&Java_com_mervalon_util_win32_RegistryKey_setValue)> setValue;
  Native<decltype(&Java_com_mervalon_util_win32_WindowsHandling_setDisableMaximize)> setDisableMaximize;
  Native<decltype(&Java_com_mervalon_brokerage_quessel_gui_winterface_WInterface_getHwnd)> getHwnd;
  Native<decltype(&Java_com_mervalon_brokerage_quessel_gui_winterface_WInterface_setTopmost)> setTopmost;
  Native<decltype(&Java_com_mervalon_brokerage_quessel_gui_winterface_WInterface_setNotTopmost)> setNotTopmost;
};

// The export name of a native with N bytes of arguments in this word size.
std::string exportName(const char* jniName, int argumentBytes);

// The library beside the test program, loaded once; null when it can't be
// loaded.
HMODULE kelbrinModule();

// Every native resolved by its export name; a missing one is null.
const Natives& kelbrin();

#endif
