#include "java_string_codec.h"

namespace fake_jni {

std::string modifiedUtf8Of(const std::u16string& units) {
  std::string bytes;
  for (char16_t u : units) {
    if (u >= 0x01 && u <= 0x7F) {
      bytes += static_cast<char>(u);
    } else if (u <= 0x7FF) {
      bytes += static_cast<char>(0xC0 | (u >> 6));
      bytes += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      bytes += static_cast<char>(0xE0 | (u >> 12));
      bytes += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return bytes;
}

// Decodes by encoding back: a form is accepted only when the unit it stands
// for is written with exactly these bytes, which rules out every overlong form.
std::optional<std::u16string> unitsOfModifiedUtf8(const std::string& bytes) {
  std::u16string units;
  size_t at = 0;
  while (at < bytes.size()) {
    const unsigned lead = static_cast<unsigned char>(bytes[at]);
    size_t size = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
    if (size == 0 || at + size > bytes.size()) return std::nullopt;
    unsigned value = size == 1 ? lead : size == 2 ? (lead & 0x1F) : (lead & 0x0F);
    for (size_t i = 1; i < size; ++i) {
      const unsigned next = static_cast<unsigned char>(bytes[at + i]);
      if ((next >> 6) != 0x2) return std::nullopt;
      value = (value << 6) | (next & 0x3F);
    }
    const std::u16string unit(1, static_cast<char16_t>(value));
    if (modifiedUtf8Of(unit) != bytes.substr(at, size)) return std::nullopt;
    units += unit;
    at += size;
  }
  return units;
}

}  // namespace fake_jni
