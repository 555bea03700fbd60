/*
 * Converts Windows-1252 bytes to UTF-16 by a fixed table. Only 0x80 to 0x9F are looked up in the
 * 32-entry table, and every other byte keeps its value. appendWindows1252 writes the converted
 * units straight into room taken from the text's end.
 */
#include "windows1252.h"

namespace lorvex {

namespace {

// The characters of 0x80 to 0x9F.
const wchar_t kHighControlRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

}  // namespace

wchar_t windows1252Unit(unsigned char byte) {
  // The range check keeps the index within 0 to 31; for example, byte 0x85 reads entry 5.
  if (byte >= 0x80 && byte <= 0x9F) return kHighControlRange[byte - 0x80];
  return static_cast<wchar_t>(byte);
}

bool appendWindows1252(WideText& text, const char* windows1252) {
  std::size_t length = 0;
  while (windows1252[length] != '\0') ++length;
  // The room is exactly one unit per byte, since every result, whether a table entry or a byte
  // value, fits in one UTF-16 unit.
  wchar_t* units = text.extend(length);
  if (units == nullptr) return false;
  for (std::size_t i = 0; i < length; ++i) {
    // The cast to unsigned char keeps bytes above 0x7F from turning negative where char is signed.
    units[i] = windows1252Unit(static_cast<unsigned char>(windows1252[i]));
  }
  return true;
}

}  // namespace lorvex
