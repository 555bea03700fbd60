#include "frame_window.h"

#include "temporary_title.h"

namespace {

// Whether the Java method just called threw. The JNI wants this asked after
// every call into Java before any further JNI call (a strict JVM warns
// otherwise), and with an exception pending no further call may be made: the
// exception reaches the Java caller when the native returns.
bool javaThrew(JNIEnv* env) { return env->ExceptionCheck() == JNI_TRUE; }

}  // namespace

HWND findFrameWindow(JNIEnv* env, jobject frame) {
  jclass frameClass = env->GetObjectClass(frame);
  if (frameClass == nullptr) return nullptr;
  // A failed lookup leaves NoSuchMethodError pending; no further JNI call may
  // follow it, so the second method is looked up only after the first is found.
  jmethodID getTitle = env->GetMethodID(frameClass, "getTitle", "()Ljava/lang/String;");
  if (getTitle == nullptr) return nullptr;
  jmethodID setTitle = env->GetMethodID(frameClass, "setTitle", "(Ljava/lang/String;)V");
  if (setTitle == nullptr) return nullptr;

  jobject oldTitle = env->CallObjectMethod(frame, getTitle);
  if (javaThrew(env)) return nullptr;
  char title[temporaryTitleSize];
  makeTemporaryTitle(GetTickCount(), title);
  jstring temporary = env->NewStringUTF(title);
  if (temporary == nullptr) return nullptr;

  // The frame's native window carries the new title once setTitle has
  // returned, so it is looked up at once, without a wait. A setTitle that
  // threw leaves the title as Java left it: the restoring call can't be made
  // with the exception pending.
  env->CallVoidMethod(frame, setTitle, temporary);
  if (javaThrew(env)) return nullptr;
  HWND window = FindWindowA(nullptr, title);
  env->CallVoidMethod(frame, setTitle, oldTitle);
  // The window was found whether or not the restoring setTitle threw; its
  // exception reaches the Java caller.
  javaThrew(env);
  return window;
}
