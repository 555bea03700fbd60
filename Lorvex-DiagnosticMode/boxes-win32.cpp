#include "boxes.h"

#include "code_page.h"
#include "windows1252.h"

namespace lorvex {

// Should memory for the UTF-16 form fail, the bytes are shown as they are
// rather than nothing at all.
void showMessage(const char* text, const char* title, UINT icon) {
  WideText wideText;
  WideText wideTitle;
  if (!appendWindows1252(wideText, text) || !appendWindows1252(wideTitle, title)) {
    MessageBoxA(nullptr, text, title, MB_OK | icon);
    return;
  }
  MessageBoxW(nullptr, wideText.c_str(), wideTitle.c_str(), MB_OK | icon);
}

bool showError(const FramedMessage& frame, const WideText& part) {
  WideText text;
  WideText title;
  if (!composeMessage(text, frame, part) || !appendWindows1252(title, kTitleError)) {
    return false;
  }
  MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
  return true;
}

bool showError(const FramedMessage& frame, const char* ansiPart) {
  WideText part;
  return appendAnsi(part, ansiPart) && showError(frame, part);
}

}  // namespace lorvex
