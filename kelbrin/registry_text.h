// Text between the registry's ANSI ("A") functions and Java. The one place
// where that text changes its encoding.
//
// Names, paths and data go to the registry as the JVM's modified UTF-8
// bytes: everything the client stored before relies on exactly those bytes.
// Text coming back reaches Java as it stands: bytes that are modified UTF-8
// as they are (all ASCII, and all the client stored itself), any other bytes
// decoded from the ANSI code page (what other programs stored). A lookup of
// something that exists may look once more in the ANSI code page, so that a
// name another program gave is found by the text it is listed as.
#ifndef KELBRIN_REGISTRY_TEXT_H
#define KELBRIN_REGISTRY_TEXT_H

#include <windows.h>
#include <jni.h>

#include "modified_utf8.h"
#include "scratch.h"

enum class Made {
  string,     // the String was made
  noText,     // the bytes stand for no text in the ANSI code page (or the
              // heap had no room to decode them): no String, nothing pending
  jvmFailed,  // the JVM made no String and has an exception pending
};

// Makes a String of the text (up to its terminator) that an ANSI registry
// function gave: through NewStringUTF when the bytes are modified UTF-8,
// otherwise decoded from the ANSI code page, every byte of it, through
// NewString. *string is null unless the result is Made::string.
Made makeJavaString(JNIEnv* env, const char* text, jstring* string);

// Room for the ANSI form of a name or a path: on the stack up to a few
// hundred characters, on the heap beyond.
struct AnsiForm {
  Scratch<wchar_t, 256> units;  // the text in UTF-16
  Scratch<wchar_t, 256> back;   // its ANSI form read back
  Scratch<char, 512> bytes;     // its ANSI form
};

// The ANSI form of `text` (modified UTF-8 from the JVM): each character
// exactly as the ANSI code page holds it, no best fit and nothing replaced,
// so that reading the form back gives the same UTF-16. Null when the code
// page lacks a character, when `text` holds U+0000, when the form is the same
// bytes as `text` (nothing new to look up), or when the heap has no room.
const char* ansiForm(const char* text, AnsiForm* form);

// The second lookup, in a frame of its own: the room for the ANSI form is on
// the stack only while it runs, never in the calling native's frame.
template <typename LookUp>
__attribute__((noinline)) LONG lookUpInAnsiForm(const char* text, LookUp& lookUp, LONG status) {
  AnsiForm form;
  const char* ansi = ansiForm(text, &form);
  return ansi != nullptr ? lookUp(ansi) : status;
}

// Looks up something that exists (a key to open or delete, a value to read or
// delete): lookUp(text) with the JVM's bytes, as always; when that finds
// nothing (ERROR_FILE_NOT_FOUND) and `text` has characters beyond ASCII,
// once more with its ANSI form, if there is one. Gives the last status.
template <typename LookUp>
LONG lookUpExisting(const char* text, LookUp lookUp) {
  LONG status = lookUp(text);
  if (status != ERROR_FILE_NOT_FOUND || text == nullptr || isAscii(text)) return status;
  return lookUpInAnsiForm(text, lookUp, status);
}

#endif
