// The launcher's pure rules under inputs far larger or stranger than a user
// would give: each keeps every byte it should and ends.
#include <gtest/gtest.h>

#include <string>

#include "arguments.h"
#include "hostile_bytes.h"
#include "property_words.h"
#include "rule_adapters.h"

namespace {

using lorvex::testing::streamedWords;

bool noLeadByte(unsigned char) { return false; }

const std::size_t kMegabyte = 1 << 20;


// Megabytes of input: the reader keeps no more than a command line can
// carry, and says when it stopped short.
TEST(PropertyFile, HostileContents) {
  const std::size_t limit = lorvex::kMaxCommandLine;
  const lorvex::testing::ReaderCase cases[] = {
      {"one word of 1 MB", std::string(kMegabyte, 'w'), std::string(limit, 'w'), true},
      {"1 MB of separators only",
       std::string(kMegabyte / 2, ' ') + std::string(kMegabyte / 2, '\n'), " ", false},
      {"a NUL first", std::string("\0-Xmx1g\r\n-jar a.jar", 19), "-Xmx1g -jar a.jar ", false},
      {"1 MB of words ended early by an end marker",
       "a b\n/**\n" + std::string(kMegabyte, 'x'), "a b ", false},
      {"1 MB after a Ctrl-Z", "a\x1A" + std::string(kMegabyte, 'x'), "a ", false},
      {"empty", "", " ", false},
  };
  for (const auto& c : cases) {
    const lorvex::testing::Streamed streamed = streamedWords(c.file);
    EXPECT_EQ(streamed.argumentText, c.argumentText) << c.what;
    EXPECT_EQ(streamed.overLong, c.overLong) << c.what;
  }
}

TEST(PropertyFile, EveryByteValueInAMegabyte) {
  const std::string file = everyByteValue(kMegabyte);
  const std::string whole = lorvex::testing::wholeFileArgumentText(file);
  EXPECT_EQ(whole.find_first_of(std::string("\t\n\v\f\r\0", 6)), std::string::npos);
  EXPECT_GT(whole.size(), file.size() / 2);  // the words of the whole file, not a part
  EXPECT_NE(whole.find('\x80'), std::string::npos);
  EXPECT_NE(whole.find('\xFF'), std::string::npos);
  // The reader keeps the beginning of that text, as much as a command line takes.
  const lorvex::testing::Streamed streamed = streamedWords(file);
  EXPECT_TRUE(streamed.overLong);
  EXPECT_EQ(streamed.argumentText, whole.substr(0, lorvex::kMaxCommandLine));
  // With one Ctrl-Z early on, the words before it only.
  std::string ended = file;
  ended[1000] = '\x1A';
  EXPECT_EQ(streamedWords(ended).argumentText, lorvex::testing::wholeFileArgumentText(ended));
  EXPECT_LT(streamedWords(ended).argumentText.size(), 1002u);
}

TEST(ArgumentText, FortyThousandBytesStayWhole) {
  const std::string name(40000, 'n');
  EXPECT_EQ(std::string(lorvex::argumentTextFromCommandLine(("Lorvex.exe -c " + name).c_str(),
                                                             noLeadByte)),
            "-c " + name);
  EXPECT_STREQ(lorvex::argumentTextFromCommandLine(("\"" + name).c_str(), noLeadByte), "");

  const std::string text = "-c " + name;
  const lorvex::ArgumentScan scan = lorvex::scanArguments(text.c_str());
  EXPECT_TRUE(scan.alternateFileRequested());
  EXPECT_EQ(std::string(scan.alternateFileName), name);

  std::string options;
  for (int i = 0; i < 10000; ++i) options += "-c  ";
  options += "x";
  const lorvex::ArgumentScan many = lorvex::scanArguments(options.c_str());
  EXPECT_STREQ(many.alternateFileName, "x");
  EXPECT_EQ(many.alternateFileRequests, 10000u);
}

}  // namespace
