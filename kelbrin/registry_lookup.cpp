/*
 * Gives a name's bytes as terminated UTF-16 in the caller's room: javaUnits decodes them as the
 * JVM's modified UTF-8, and ansiReading converts them as the ANSI code page reads them. Each
 * counts the units first, takes room for them and the terminator, then fills, and gives null on
 * any failure.
 */
#include "registry_lookup.h"

#include <climits>
#include <cstring>

const wchar_t* javaUnits(const char* text, NameRoom& room) {
  const std::size_t length = std::strlen(text);
  std::size_t count = 0;
  if (!decodeModifiedUtf8(text, length, nullptr, &count)) return nullptr;
  wchar_t* units = room.room(count + 1);
  if (units == nullptr) return nullptr;
  decodeModifiedUtf8(text, length, reinterpret_cast<char16_t*>(units), &count);
  for (std::size_t i = 0; i < count; ++i) {
    if (units[i] == L'\0') return nullptr;
  }
  units[count] = L'\0';
  return units;
}

const wchar_t* ansiReading(const char* text, NameBytesRoom& room) {
  const std::size_t length = std::strlen(text);
  if (length >= INT_MAX) return nullptr;
  const int size = static_cast<int>(length);
  // MultiByteToWideChar fails on zero length, so empty text skips the call.
  const int count = size == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, text, size, nullptr, 0);
  if (count < 0 || (count == 0 && size != 0)) return nullptr;
  wchar_t* units = room.room(static_cast<std::size_t>(count) + 1);
  if (units == nullptr || (count > 0 && MultiByteToWideChar(CP_ACP, 0, text, size, units, count) != count))
    return nullptr;
  units[count] = L'\0';
  return units;
}
