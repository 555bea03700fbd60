#include "registry_text.h"

#include <climits>
#include <cstring>

#include "modified_utf8.h"
#include "scratch.h"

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
// a lone surrogate instead. 0 when a character has no such form.
int encodeAnsiExactly(const wchar_t* units, int count, char* bytes, int capacity) {
  if (GetACP() == CP_UTF8) {
    return WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, units, count, bytes, capacity, nullptr, nullptr);
  }
  BOOL usedDefault = FALSE;
  int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count, bytes, capacity, nullptr, &usedDefault);
  return usedDefault ? 0 : size;
}

// Writes the ANSI form of the units, `size` bytes as encodeAnsiExactly
// counted them, and reads it back: true when it gives the same units. A code
// page may give a character a byte that reads back as another one, or as
// none (Wine's 932 does so for U+F8F0 to U+F8F3). Done in pieces of at most
// 256 units, never between the two halves of a surrogate pair, so that the
// read-back needs no room of the text's length.
bool writeAnsiFormExactly(const wchar_t* units, int count, char* bytes, int size) {
  constexpr int piece = 256;
  wchar_t back[piece];
  int written = 0;
  for (int at = 0; at < count;) {
    int length = count - at < piece ? count - at : piece;
    if (at + length < count && IS_HIGH_SURROGATE(units[at + length - 1])) --length;
    const int pieceSize = encodeAnsiExactly(units + at, length, bytes + written, size - written);
    if (pieceSize <= 0 || decodeAnsi(bytes + written, pieceSize, back, piece) != length ||
        std::memcmp(back, units + at, static_cast<std::size_t>(length) * sizeof(wchar_t)) != 0)
      return false;
    written += pieceSize;
    at += length;
  }
  return written == size;
}

bool isAsciiText(const wchar_t* units, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (units[i] >= 0x80) return false;
  }
  return true;
}

// The String of the units as they are.
Made newString(JNIEnv* env, const wchar_t* units, int count, jstring* string) {
  *string = env->NewString(reinterpret_cast<const jchar*>(units), count);
  return *string != nullptr ? Made::string : Made::jvmFailed;
}

// The String that terminated modified UTF-8 bytes decode to.
Made newStringUtf(JNIEnv* env, const char* bytes, jstring* string) {
  *string = env->NewStringUTF(bytes);
  return *string != nullptr ? Made::string : Made::jvmFailed;
}

}  // namespace

Made makeJavaString(JNIEnv* env, const wchar_t* units, std::size_t count, char* spare, std::size_t spareBytes,
                    jstring* string) {
  *string = nullptr;
  // The work buffers hold at most 16001 units.
  if (count > INT_MAX / 4) return Made::noText;
  const int unitCount = static_cast<int>(count);
  // ASCII has the same bytes in every ANSI code page, none above 0x7F.
  if (isAsciiText(units, count)) return newString(env, units, unitCount, string);

  const int size = encodeAnsiExactly(units, unitCount, nullptr, 0);
  if (size <= 0) return newString(env, units, unitCount, string);
  SpareRoom<char> room(spare, spareBytes);
  char* bytes = room.room(static_cast<std::size_t>(size) + 1);
  if (bytes == nullptr) return Made::noText;
  if (!writeAnsiFormExactly(units, unitCount, bytes, size)) return newString(env, units, unitCount, string);
  bytes[size] = '\0';
  if (isModifiedUtf8BeyondAscii(bytes, static_cast<std::size_t>(size))) return newStringUtf(env, bytes, string);
  return newString(env, units, unitCount, string);
}

Made makeJavaStringOfBytes(JNIEnv* env, const char* bytes, wchar_t* spare, std::size_t spareUnits,
                           jstring* string) {
  *string = nullptr;
  const std::size_t length = std::strlen(bytes);
  if (isModifiedUtf8(bytes, length)) return newStringUtf(env, bytes, string);
  // The work buffers hold at most 16001 bytes; a code page gives at most one
  // unit per byte.
  if (length > INT_MAX) return Made::noText;
  const int count = decodeAnsi(bytes, static_cast<int>(length), nullptr, 0);
  if (count <= 0) return Made::noText;
  SpareRoom<wchar_t> room(spare, spareUnits);
  wchar_t* units = room.room(static_cast<std::size_t>(count));
  if (units == nullptr || decodeAnsi(bytes, static_cast<int>(length), units, count) != count) return Made::noText;
  return newString(env, units, count, string);
}
