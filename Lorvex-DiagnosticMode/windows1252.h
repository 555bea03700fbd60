// The launcher's fixed texts are Windows-1252 bytes; message boxes take
// UTF-16. This is their conversion: a pure rule, the same on every system
// whatever its ANSI code page.
#ifndef LORVEX_WINDOWS1252_H
#define LORVEX_WINDOWS1252_H

#include "text.h"

namespace lorvex {

// The UTF-16 unit of one Windows-1252 byte. The bytes 0x80 to 0x9F follow the
// code page's table, where the five bytes it leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stand for the control character of the same value, as
// the system's own conversion has it; every other byte is the character of
// the same value (the code page agrees with Latin-1 there).
wchar_t windows1252Unit(unsigned char byte);

// Appends the terminated Windows-1252 text as UTF-16, one unit per byte;
// false when memory failed.
bool appendWindows1252(WideText& text, const char* windows1252);

}  // namespace lorvex

#endif
