// Text from the registry as it reaches Java. The one place where that text
// changes its encoding.
//
// The reads take names and string data through the wide ("W") functions, as
// the UTF-16 that Windows stores, and decide per string:
// - text that the ANSI code page holds exactly, and whose bytes there are
//   modified UTF-8 with a byte above 0x7F, is what the client itself stored
//   through the ANSI functions (its modified UTF-8 bytes, each taken by
//   Windows as a character of the code page): it reaches Java as that
//   modified UTF-8 decodes, as it always has;
// - any other text reaches Java as the UTF-16 that Windows stored, every
//   character kept, whatever the code page.
// Data of other types (numbers, binary) are bytes, read as text as they
// always were: modified UTF-8 as it is, any other bytes decoded from the
// ANSI code page.
#ifndef KELBRIN_REGISTRY_TEXT_H
#define KELBRIN_REGISTRY_TEXT_H

#include <windows.h>
#include <jni.h>

#include <cstddef>

enum class Made {
  string,     // the String was made
  noText,     // the bytes stand for no text in the ANSI code page, or the
              // heap had no room to decide or decode: no String, nothing
              // pending
  jvmFailed,  // the JVM made no String and has an exception pending
};

// Makes a String of `count` UTF-16 units that a wide registry function gave
// (a name, or data of a string type), by the rule above. `spare` is memory
// the caller doesn't need meanwhile (the unused end of its work buffer): the
// text's ANSI form goes there when it fits, else into one heap block.
// *string is null unless the result is Made::string.
Made makeJavaString(JNIEnv* env, const wchar_t* units, std::size_t count, char* spare, std::size_t spareBytes,
                    jstring* string);

// Makes a String of the bytes of data of another type, up to their
// terminator: through NewStringUTF when they are modified UTF-8, otherwise
// decoded from the ANSI code page, every byte of it, through NewString. The
// units go into `spare` when they fit, else into one heap block.
Made makeJavaStringOfBytes(JNIEnv* env, const char* bytes, wchar_t* spare, std::size_t spareUnits,
                           jstring* string);

#endif
