// The modified UTF-8 rule alone: what NewStringUTF takes, byte for byte.
#include "modified_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ModifiedUtf8, AcceptsExactlyTheJvmsForms) {
  const struct {
    const char* what;
    std::string bytes;
    bool valid;
    std::u16string units;  // when valid
  } cases[] = {
      {"empty", "", true, u""},
      {"ASCII", "Preis 5 EUR", true, u"Preis 5 EUR"},
      {"U+0000 as C0 80", std::string("a\xC0\x80" "b"), true, std::u16string(u"a\0b", 3)},
      {"two-byte forms: \xC3\xBC and U+0080 and U+07FF", "\xC3\xBC\xC2\x80\xDF\xBF", true, u"\u00FC\u0080\u07FF"},
      {"three-byte forms: U+0800, \xE2\x82\xAC, U+FFFF", "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBF", true,
       u"\u0800\u20AC\uFFFF"},
      {"a surrogate pair as two 3-byte forms", "\xED\xA0\xB4\xED\xB4\x9E", true, u"\U0001D11E"},
      {"a lone surrogate, as a Java string may hold", "x\xED\xB4\x9E", true, u"x\xDD1E"},
      {"a 0x00 byte", std::string("a\0b", 3), false, u""},
      {"the ANSI euro sign", "5\x80", false, u""},
      {"a continuation byte without a lead", "\xBF", false, u""},
      {"ANSI umlauts", "K\xF6ln", false, u""},
      {"a lead byte at the end", "abc\xC3", false, u""},
      {"a three-byte form cut short", "\xE2\x82", false, u""},
      {"a lead byte before ASCII", "\xC3" "a", false, u""},
      {"overlong U+0001 (C0 81)", "\xC0\x81", false, u""},
      {"overlong U+007F (C1 BF)", "\xC1\xBF", false, u""},
      {"overlong U+0000 in three bytes", "\xE0\x80\x80", false, u""},
      {"overlong U+07FF in three bytes", "\xE0\x9F\xBF", false, u""},
      {"a 4-byte form", "\xF0\x9D\x84\x9E", false, u""},
      {"F8 to FF", "\xF8\x88\x80\x80\x80", false, u""},
      {"FF alone", "\xFF", false, u""},
  };
  // Each case goes through both the validator and the decoder, which must agree on validity.
  for (const auto& c : cases) {
    EXPECT_EQ(isModifiedUtf8(c.bytes.data(), c.bytes.size()), c.valid) << c.what;
    // A valid input never gives more units than bytes, so bytes.size() is room enough. The '?'
    // fill shows any unit the decoder did not write.
    std::u16string units(c.bytes.size(), u'?');
    // The 99 is a sentinel. Invalid cases expect an empty result, so the decoder must set the
    // count to 0 on failure; otherwise resize(99) would grow the string. For example, "a\xC0\x80"
    // "b" gives 3 units, and the 6-byte surrogate pair gives 2.
    size_t count = 99;
    EXPECT_EQ(decodeModifiedUtf8(c.bytes.data(), c.bytes.size(), &units[0], &count), c.valid) << c.what;
    units.resize(count);
    EXPECT_EQ(units, c.units) << c.what;
  }
}

// The ANSI form of a registry text that the client stored itself: its
// modified UTF-8, with at least one byte that isn't ASCII.
TEST(ModifiedUtf8BeyondAscii, TrueForModifiedUtf8WithAByteAbove0x7F) {
  // True only for valid modified UTF-8 with at least one byte from 0x80. ASCII is false because it
  // reads the same either way. "K\xF6ln" is false because F6 begins no form this encoding allows.
  const struct {
    const char* what;
    std::string bytes;
    bool expected;
  } cases[] = {
      {"empty", "", false},
      {"ASCII, which reads alike either way", "abc", false},
      {"a two-byte form", "J\xC3\xBCrgen", true},
      {"U+0000 as C0 80", std::string("a\xC0\x80", 3), true},
      {"two 3-byte surrogates", "\xED\xA0\xB4\xED\xB4\x9E", true},
      {"Windows-1252 text", "K\xF6ln", false},
      {"a 4-byte form", "\xF0\x9D\x84\x9E", false},
      {"a lead byte at the end", "abc\xC3", false},
      {"a 0x00 byte inside", std::string("\xC3\xBC\0", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isModifiedUtf8BeyondAscii(c.bytes.data(), c.bytes.size()), c.expected) << c.what;
}

// 0x7F still counts as ASCII; only bytes from 0x80 make the result false.
TEST(IsAscii, FalseForAnyByteFrom0x80) {
  EXPECT_TRUE(isAscii(""));
  EXPECT_TRUE(isAscii("Software\\Client 5 \x7F"));
  EXPECT_FALSE(isAscii("J\xC3\xBCrgen"));
  EXPECT_FALSE(isAscii("\x80"));
}

}  // namespace
