// Looking up what exists in the registry (a key to open or delete, a value to
// read or delete) by a Java string's text.
//
// The first lookup is the one the client has always made: the JVM's modified
// UTF-8 bytes, as the ANSI ("A") functions take them. It finds everything the
// client created itself. When it finds nothing and the text has characters
// beyond ASCII, the text is looked up once more through the wide ("W")
// functions as the Java string's own UTF-16, which finds what other programs
// named, whatever the ANSI code page: every name the natives list opens
// again.
#ifndef KELBRIN_REGISTRY_LOOKUP_H
#define KELBRIN_REGISTRY_LOOKUP_H

#include <windows.h>

#include "modified_utf8.h"
#include "scratch.h"

// Room for a name or a path in UTF-16 with its terminator: on the stack up to
// 256 characters, on the heap beyond.
using NameRoom = Scratch<wchar_t, 257>;
// Room for the ANSI reading of a name's bytes with its terminator: on the
// stack up to the bytes of 256 characters (three bytes each at most), on the
// heap beyond.
using NameBytesRoom = Scratch<wchar_t, 3 * 256 + 1>;

// The Java string whose modified UTF-8 bytes `text` holds, as its own UTF-16
// units and a terminator. Null when it holds U+0000, which a terminated text
// can't carry, or when the heap has no room.
const wchar_t* javaUnits(const char* text, NameRoom& room);

// `text` as the ANSI functions read a name: each byte, or byte pair, as the
// character it is in the ANSI code page; terminated. Null when the heap has
// no room.
const wchar_t* ansiReading(const char* text, NameBytesRoom& room);

// The second lookup, in a frame of its own: the room for the UTF-16 is on the
// stack only while it runs, never in the calling native's frame.
template <typename Again>
__attribute__((noinline)) LONG lookUpAsJavaText(const char* text, Again& again, LONG status) {
  NameRoom room;
  const wchar_t* units = javaUnits(text, room);
  return units != nullptr ? again(units) : status;
}

// first(), as always; when that finds nothing (ERROR_FILE_NOT_FOUND) and
// `text` has characters beyond ASCII, again(its UTF-16), if it can be had.
// Gives the last status.
template <typename First, typename Again>
LONG lookUpExisting(const char* text, First first, Again again) {
  LONG status = first();
  if (status != ERROR_FILE_NOT_FOUND || text == nullptr || isAscii(text)) return status;
  return lookUpAsJavaText(text, again, status);
}

#endif
