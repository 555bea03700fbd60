// The launcher's message boxes: no owner window, OK only, shown in UTF-16 so
// that they read as written whatever the ANSI code page is.
#ifndef LORVEX_BOXES_H
#define LORVEX_BOXES_H

#include <windows.h>

#include "text.h"
#include "texts.h"

namespace lorvex {

// A fixed text and title, Windows-1252.
void showMessage(const char* text, const char* title, UINT icon);

// An error box ("Error", MB_ICONERROR) that names what the system gave, in
// the ANSI code page or already in UTF-16; false, with nothing shown, when
// memory failed.
bool showError(const FramedMessage& frame, const char* ansiPart);
bool showError(const FramedMessage& frame, const WideText& part);

}  // namespace lorvex

#endif
