// Finds the native window of a Java frame.
#ifndef KELBRIN_FRAME_WINDOW_H
#define KELBRIN_FRAME_WINDOW_H

#include <windows.h>
#include <jni.h>

// Gives the frame a temporary title that no other window carries, looks the
// window with that title up and puts the frame's old title (null included)
// back. Null when the frame's class lacks getTitle()/setTitle(String), when
// the temporary title can't be made (the frame is then left alone), when no
// window carries it, or when getTitle or the first setTitle throws: the
// exception stays pending, no further JNI call is made, and a title that the
// throwing setTitle changed is not put back. When only the restoring setTitle
// throws, the window found is returned with the exception pending.
HWND findFrameWindow(JNIEnv* env, jobject frame);

#endif
