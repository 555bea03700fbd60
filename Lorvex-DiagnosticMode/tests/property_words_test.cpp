#include "property_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rule_adapters.h"

namespace lorvex {
namespace {

using testing::streamedWords;
using testing::wholeFileArgumentText;

// Builds a std::string from a literal that may hold NUL bytes.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// The file fed in one piece, split once at every position, and byte by byte:
// a piece's border must never change the words.
void expectWordsAtEveryBorder(const std::string& file, const std::string& expected) {
  SCOPED_TRACE(::testing::PrintToString(file));
  EXPECT_EQ(streamedWords(file).argumentText, expected);
  for (std::size_t at = 0; at <= file.size(); ++at) {
    EXPECT_EQ(streamedWords(file, {at}).argumentText, expected) << "border at " << at;
  }
  EXPECT_EQ(streamedWords(file, {}, kMaxCommandLine, 1).argumentText, expected) << "byte by byte";
}

TEST(PropertyWords, JoinsWordsWithOneBlankUpToTheEndMarker) {
  struct Case {
    std::string file;
    std::string argumentText;
  } cases[] = {
      {"-Xmx256m -jar client.jar\r\n", "-Xmx256m -jar client.jar  "},
      {"-Xmx256m -jar client.jar", "-Xmx256m -jar client.jar "},
      {"", " "},
      {" \t\r\n ", " "},
      {"-Xmx256m\r\n/**\r\nnotes -jar x", "-Xmx256m "},
      {"/**", ""},
      {"/**\n-Xmx256m", ""},
      {"  a\t\r\n  b\r\n", "a b  "},
      {"a\t\v\f\r\n  b", "a b "},
      {"/**x x/** /* /*", "/**x x/** /* /* "},
      {"# // \"quoted\"", "# // \"quoted\" "},
      // Quotes hold no separator together; one blank inside comes back as it was.
      {"-Dpath=\"C:\\a b\" -jar", "-Dpath=\"C:\\a b\" -jar "},
      {"-Dpath=\"C:\\a  b\"", "-Dpath=\"C:\\a b\" "},
      {"-Dname=\xA0\xE4\x7F\x01", "-Dname=\xA0\xE4\x7F\x01 "},
      // A NUL ends a word and is passed over like a separator.
      {bytes("a\0b"), "a b "},
      {bytes("a\0\0 b\0"), "a b  "},
      {bytes("\0"), " "},
      // Text mode: the first 0x1A ends the content; a lone CR stays a separator.
      {"a\x1A" "b", "a "},
      {"a \x1A" "b", "a  "},
      {"a\r\x1A\nb", "a  "},
      {"\x1A/**", " "},
      {"a\rb\r", "a b  "},
      {"a\r\r\nb", "a b "},
      {"/*\x1A*", "/* "},
  };
  for (const Case& c : cases) {
    expectWordsAtEveryBorder(c.file, c.argumentText);
    EXPECT_EQ(wholeFileArgumentText(c.file), c.argumentText) << "the reference rule";
  }
}

// Files whose pieces may end between a CR and its LF, inside a word, on the
// 0x1A, or inside "/**": the reader gives what the whole-file rule gives,
// whatever two borders cut them.
TEST(PropertyWords, AgreesWithTheWholeFileRuleAtEveryPairOfBorders) {
  const std::string files[] = {
      "-Xmx256m\r\n-jar client.jar\r\n/**\r\nnotes\r\n",
      "a/** /**b /*\r\n*/ /**",
      bytes("w\0/**\0x"),
      "one\r\r\n\x1A/**",
      "x\r\n\r\n/*",
      "\r\n\t/**",
  };
  for (const std::string& file : files) {
    const std::string expected = wholeFileArgumentText(file);
    for (std::size_t first = 0; first <= file.size(); ++first) {
      for (std::size_t second = first; second <= file.size(); ++second) {
        ASSERT_EQ(streamedWords(file, {first, second}).argumentText, expected)
            << ::testing::PrintToString(file) << " cut at " << first << " and " << second;
      }
    }
  }
}

TEST(PropertyWords, KeepsLongWordsWhole) {
  const std::string word(5000, 'w');
  expectWordsAtEveryBorder("-a " + word + " -b", "-a " + word + " -b ");
  const std::string words = std::string(104, 'x') + " " + std::string(103, 'y');
  EXPECT_EQ(streamedWords(words).argumentText, words + " ");
}

// The argument text is kept up to the limit and the reading stops past it,
// since no command line could carry more.
TEST(PropertyWords, StopsReadingOnceTheTextPassesTheLimit) {
  const std::size_t limit = 20;
  const testing::ReaderCase cases[] = {
      {"exactly the limit", "aaaaaaaaa bbbbbbbbb", "aaaaaaaaa bbbbbbbbb ", false},
      {"one byte more", "aaaaaaaaa bbbbbbbbb\n", "aaaaaaaaa bbbbbbbbb ", true},
      {"a word across the limit", "aaaaaaaaa bbbbbbbbbbbbbbbb", "aaaaaaaaa bbbbbbbbbb", true},
      // The marker is no part of the text: it may stand across the limit.
      {"the marker across the limit", "aaaaaaaaa bbbbbbbbb /**", "aaaaaaaaa bbbbbbbbb ", false},
      {"a word that begins like the marker", "aaaaaaaaa bbbbbbbbb /**x",
       "aaaaaaaaa bbbbbbbbb ", true},
      {"the limit then a Ctrl-Z", "aaaaaaaaa bbbbbbbbb\x1A", "aaaaaaaaa bbbbbbbbb ", false},
      {"a blank past the limit then a Ctrl-Z", "aaaaaaaaa bbbbbbbbb \x1A", "aaaaaaaaa bbbbbbbbb ",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t at = 0; at <= c.file.size(); ++at) {
      const testing::Streamed streamed = streamedWords(c.file, {at}, limit);
      EXPECT_EQ(streamed.argumentText, c.argumentText) << "border at " << at;
      EXPECT_EQ(streamed.overLong, c.overLong) << "border at " << at;
      // Whole or cut, the text is the reference's beginning.
      EXPECT_EQ(wholeFileArgumentText(c.file).compare(0, streamed.argumentText.size(),
                                                      streamed.argumentText), 0);
    }
  }
}

TEST(PropertyWords, TakesNoMoreOfALargeFileThanTheLimitNeeds) {
  std::string file;
  while (file.size() < 8 * 1024 * 1024) file += "-Dk=v ";
  const testing::Streamed streamed = streamedWords(file, {}, kMaxCommandLine, 4096);
  EXPECT_TRUE(streamed.overLong);
  EXPECT_EQ(streamed.argumentText, file.substr(0, kMaxCommandLine));
  EXPECT_LE(streamed.bytesTaken, kMaxCommandLine + 4096);
}

TEST(Text, AppendsAnyBytesAndKeepsATerminator) {
  Text text;
  EXPECT_STREQ(text.c_str(), "");
  const std::string withNul = bytes("a\0b");
  EXPECT_TRUE(text.append(withNul.data(), withNul.size()));
  EXPECT_TRUE(text.appendChar('-'));
  EXPECT_TRUE(text.appendDecimal(0));
  EXPECT_TRUE(text.appendDecimal(4294967295u));
  const std::string big(100000, 'x');
  EXPECT_TRUE(text.append(big.c_str()));
  EXPECT_EQ(testing::str(text), bytes("a\0b-04294967295") + big);
  EXPECT_EQ(text.data()[text.size()], '\0');
  text.truncate(2);
  EXPECT_EQ(testing::str(text), bytes("a\0"));
  text.truncate(99);
  EXPECT_EQ(text.size(), 2u);
}

// Memory that can't be had (here: a size no allocation can serve) is a
// value: the text keeps what it held and stays failed.
TEST(Text, StaysFailedOnceMemoryFailed) {
  Text text;
  ASSERT_TRUE(text.append("kept"));
  EXPECT_FALSE(text.append("x", static_cast<std::size_t>(-1) / 2));
  EXPECT_TRUE(text.failed());
  EXPECT_FALSE(text.append("more"));
  EXPECT_FALSE(text.appendChar('!'));
  EXPECT_STREQ(text.c_str(), "kept");

  // A failed argument text stops the reader at once.
  PropertyWords words;
  startPropertyWords(words, kMaxCommandLine);
  words.argumentText.append("x", static_cast<std::size_t>(-1) / 2);
  EXPECT_FALSE(readPropertyBytes(words, "a b c", 5));
}

}  // namespace
}  // namespace lorvex
