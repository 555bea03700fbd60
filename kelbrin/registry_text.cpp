#include "registry_text.h"

#include <climits>
#include <cstring>

namespace {

// The units that the ANSI code page gives for `length` bytes, every one of
// them: none when a byte sequence stands for no character there (a lead byte
// without its trail byte in a double-byte code page, say). Such bytes are
// refused rather than replaced by a default character.
int decodeAnsi(const char* bytes, int length, wchar_t* units, int capacity) {
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, length, units, capacity);
}

// The bytes of `count` units in the ANSI code page, only where each
// character has a form of its own there: no best fit (ā as a), no default
// character. The UTF-8 code page takes neither flag nor default; it refuses
// a lone surrogate instead.
int encodeAnsiExactly(const wchar_t* units, int count, char* bytes, int capacity) {
  if (GetACP() == CP_UTF8) {
    return WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, units, count, bytes, capacity, nullptr, nullptr);
  }
  BOOL usedDefault = FALSE;
  int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count, bytes, capacity, nullptr, &usedDefault);
  return usedDefault ? 0 : size;
}

}  // namespace

Made makeJavaString(JNIEnv* env, const char* text, jstring* string) {
  *string = nullptr;
  const std::size_t length = std::strlen(text);
  if (isModifiedUtf8(text, length)) {
    *string = env->NewStringUTF(text);
    return *string != nullptr ? Made::string : Made::jvmFailed;
  }
  // The work buffers hold at most 16001 bytes; a code page gives at most one
  // unit per byte.
  if (length > INT_MAX) return Made::noText;
  const int count = decodeAnsi(text, static_cast<int>(length), nullptr, 0);
  if (count <= 0) return Made::noText;
  Scratch<wchar_t, 1024> room;
  wchar_t* units = room.room(static_cast<std::size_t>(count));
  if (units == nullptr || decodeAnsi(text, static_cast<int>(length), units, count) != count) return Made::noText;
  *string = env->NewString(reinterpret_cast<const jchar*>(units), count);
  return *string != nullptr ? Made::string : Made::jvmFailed;
}

const char* ansiForm(const char* text, AnsiForm* form) {
  const std::size_t length = std::strlen(text);
  if (length > INT_MAX) return nullptr;
  wchar_t* units = form->units.room(length);
  std::size_t count = 0;
  if (units == nullptr || !decodeModifiedUtf8(text, length, reinterpret_cast<char16_t*>(units), &count)) return nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    if (units[i] == L'\0') return nullptr;
  }

  const int unitCount = static_cast<int>(count);
  const int size = encodeAnsiExactly(units, unitCount, nullptr, 0);
  if (size <= 0) return nullptr;
  char* bytes = form->bytes.room(static_cast<std::size_t>(size) + 1);
  if (bytes == nullptr || encodeAnsiExactly(units, unitCount, bytes, size) != size) return nullptr;
  bytes[size] = '\0';

  // Read back, the form must give the same text: a code page may map two
  // characters to one byte.
  wchar_t* back = form->back.room(count);
  if (back == nullptr || decodeAnsi(bytes, size, back, unitCount) != unitCount ||
      std::memcmp(back, units, count * sizeof(wchar_t)) != 0)
    return nullptr;
  return std::strcmp(bytes, text) != 0 ? bytes : nullptr;
}
