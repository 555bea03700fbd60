// The JVM's modified UTF-8, the encoding of NewStringUTF and
// GetStringUTFChars. A pure rule: no Windows or JNI call.
//
// Modified UTF-8 is UTF-8 with three differences, and nothing else is it:
// - U+0000 is the two bytes C0 80, so that no 0x00 byte occurs inside;
// - a character beyond U+FFFF is its two UTF-16 surrogates, each in the
//   3-byte form (ED A0 80 .. ED BF BF); a surrogate may also stand alone, as
//   in a Java string;
// - there are no 4-byte forms.
// Each character has exactly one form: an overlong form (a shorter character
// in more bytes) is not modified UTF-8, except C0 80.
#ifndef KELBRIN_MODIFIED_UTF8_H
#define KELBRIN_MODIFIED_UTF8_H

#include <cstddef>

// True when the `length` bytes are modified UTF-8 (the empty text is).
bool isModifiedUtf8(const char* bytes, std::size_t length);

// True when the bytes up to their terminator are 7-bit ASCII, which every
// ANSI code page and modified UTF-8 spell alike.
bool isAscii(const char* text);

// Decodes modified UTF-8 into UTF-16: each form gives one unit, so `units`
// needs room for `length` of them. Gives false, with *unitCount 0, when the
// bytes are not modified UTF-8.
bool decodeModifiedUtf8(const char* bytes, std::size_t length, char16_t* units, std::size_t* unitCount);

// True when the `length` bytes are modified UTF-8 with at least one byte
// above 0x7F. A registry text whose bytes in the ANSI code page are such is
// what the client itself stored through the ANSI functions: its modified
// UTF-8, each byte taken by Windows as a character of the code page. All
// ASCII is not: it reads the same either way.
bool isModifiedUtf8BeyondAscii(const char* bytes, std::size_t length);

#endif
