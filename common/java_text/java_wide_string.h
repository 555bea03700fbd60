// Java Strings as the wide ("W") Windows functions take text: the String's
// own UTF-16, with the terminator those functions need. Java's modified
// UTF-8 is not UTF-8 (U+0000 is C0 80, a character beyond U+FFFF two 3-byte
// surrogates), so the units are taken from the JVM rather than converted
// from its bytes.
#ifndef JAVA_TEXT_JAVA_WIDE_STRING_H
#define JAVA_TEXT_JAVA_WIDE_STRING_H

#include <windows.h>
#include <jni.h>

#include <cstddef>

#include "scratch.h"

static_assert(sizeof(wchar_t) == sizeof(jchar), "Windows and Java text are both UTF-16");

// The String's UTF-16 units and a terminator, in `room`. GetStringLength and
// GetStringRegion over the whole String can't fail and need no release.
// Null when the String holds U+0000, which a terminated text can't carry
// whole, or when the heap has no room for a long one. `string` is not null.
template <std::size_t N>
const wchar_t* wideString(JNIEnv* env, jstring string, Scratch<wchar_t, N>& room) {
  const jsize length = env->GetStringLength(string);
  wchar_t* units = room.room(static_cast<std::size_t>(length) + 1);
  if (units == nullptr) return nullptr;
  env->GetStringRegion(string, 0, length, reinterpret_cast<jchar*>(units));
  for (jsize i = 0; i < length; ++i) {
    if (units[i] == L'\0') return nullptr;
  }
  units[length] = L'\0';
  return units;
}

#endif
