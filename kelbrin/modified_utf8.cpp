#include "modified_utf8.h"

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Reads the form that starts at bytes[at] into *unit and gives its length in
// bytes, or 0 when no valid form starts there.
std::size_t readForm(const unsigned char* bytes, std::size_t length, std::size_t at, char16_t* unit) {
  const unsigned char lead = bytes[at];
  const std::size_t left = length - at;
  if (lead == 0x00) return 0;  // U+0000 is C0 80
  if (lead < 0x80) {
    *unit = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    if (left < 2 || !isContinuation(bytes[at + 1])) return 0;
    const char16_t value = static_cast<char16_t>(((lead & 0x1F) << 6) | (bytes[at + 1] & 0x3F));
    // Overlong below U+0080, except U+0000 itself.
    if (value < 0x80 && !(lead == 0xC0 && bytes[at + 1] == 0x80)) return 0;
    *unit = value;
    return 2;
  }
  if ((lead & 0xF0) == 0xE0) {
    if (left < 3 || !isContinuation(bytes[at + 1]) || !isContinuation(bytes[at + 2])) return 0;
    const char16_t value =
        static_cast<char16_t>(((lead & 0x0F) << 12) | ((bytes[at + 1] & 0x3F) << 6) | (bytes[at + 2] & 0x3F));
    if (value < 0x800) return 0;  // overlong; surrogates are allowed
    *unit = value;
    return 3;
  }
  // A continuation byte without a lead, a 4-byte lead or F8..FF.
  return 0;
}

}  // namespace

bool decodeModifiedUtf8(const char* bytes, std::size_t length, char16_t* units, std::size_t* unitCount) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t count = 0;
  for (std::size_t at = 0; at < length;) {
    char16_t unit = 0;
    const std::size_t formLength = readForm(in, length, at, &unit);
    if (formLength == 0) {
      if (unitCount != nullptr) *unitCount = 0;
      return false;
    }
    if (units != nullptr) units[count] = unit;
    ++count;
    at += formLength;
  }
  if (unitCount != nullptr) *unitCount = count;
  return true;
}

bool isModifiedUtf8(const char* bytes, std::size_t length) {
  return decodeModifiedUtf8(bytes, length, nullptr, nullptr);
}

bool isModifiedUtf8BeyondAscii(const char* bytes, std::size_t length) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
  bool beyondAscii = false;
  for (std::size_t i = 0; i < length && !beyondAscii; ++i) beyondAscii = in[i] >= 0x80;
  return beyondAscii && isModifiedUtf8(bytes, length);
}

bool isAscii(const char* text) {
  for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at != 0; ++at) {
    if (*at >= 0x80) return false;
  }
  return true;
}
