// Natives of com.mervalon.brokerage.quessel.gui.winterface.WInterface.
#include "jni_exports.h"

#include <com_mervalon_brokerage_quessel_gui_winterface_WInterface.h>

#include <windows.h>

#include "java_handles.h"
#include "java_wide_string.h"

// The title is looked up by its Java text (FindWindowW), whole whatever its
// length: on the stack up to 511 characters, in a heap block beyond. No
// window title holds U+0000, so a title with one finds none.
JNIEXPORT jint JNICALL Java_com_mervalon_brokerage_quessel_gui_winterface_WInterface_getHwnd(JNIEnv* env, jclass,
                                                                                             jstring title) {
  if (title == nullptr) return 0;
  Scratch<wchar_t, 512> room;
  const wchar_t* text = wideString(env, title, room);
  if (text == nullptr) return 0;
  return windowToJava(FindWindowW(nullptr, text));
}

// Both keep the window's position and size; without SWP_NOACTIVATE the window
// is activated too. The SetWindowPos result goes to Java unchanged.
JNIEXPORT jint JNICALL Java_com_mervalon_brokerage_quessel_gui_winterface_WInterface_setTopmost(JNIEnv*, jclass,
                                                                                                jint hwnd) {
  return SetWindowPos(windowFromJava(hwnd), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}

JNIEXPORT jint JNICALL Java_com_mervalon_brokerage_quessel_gui_winterface_WInterface_setNotTopmost(JNIEnv*, jclass,
                                                                                                   jint hwnd) {
  return SetWindowPos(windowFromJava(hwnd), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}
