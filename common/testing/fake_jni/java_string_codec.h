// The JVM's side of modified UTF-8, for the fake JVM: a String's UTF-16 is
// the truth, its modified UTF-8 derived from it. Written apart from the
// libraries' own rule, from the JNI's definition, so that each checks the other.
#ifndef FAKE_JNI_JAVA_STRING_CODEC_H
#define FAKE_JNI_JAVA_STRING_CODEC_H

#include <optional>
#include <string>

namespace fake_jni {

// The modified UTF-8 of a String's units, as GetStringUTFChars gives it:
// U+0001..U+007F in one byte, U+0000 and U+0080..U+07FF in two, every other
// unit (surrogates one by one) in three.
std::string modifiedUtf8Of(const std::u16string& units);

// The units whose modified UTF-8 the bytes are; nullopt when no String has
// these bytes (a 0x00 byte, a 4-byte form, an overlong form other than
// C0 80, a stray or missing continuation byte).
std::optional<std::u16string> unitsOfModifiedUtf8(const std::string& bytes);

}  // namespace fake_jni

#endif
