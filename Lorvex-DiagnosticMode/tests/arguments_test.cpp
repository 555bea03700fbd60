#include "arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lorvex {
namespace {

bool noLeadByte(unsigned char) { return false; }
// As in a double-byte code page whose lead bytes are 0x81 to 0x9F.
bool leadByte81To9F(unsigned char byte) { return byte >= 0x81 && byte <= 0x9F; }

TEST(ArgumentTextFromCommandLine, RemovesTheProgramNameByTheStartUpRule) {
  struct Case {
    const char* commandLine;
    const char* argumentText;
  } cases[] = {
      {"Lorvex.exe", ""},
      {"\"C:\\Apps\\Lorvex.exe\"", ""},
      {"Lorvex.exe   ", ""},
      {"\"C:\\Program Files\\Client\\Lorvex.exe\"  -c x.properties", "-c x.properties"},
      {"Lorvex.exe -c my.properties", "-c my.properties"},
      // Bytes of 0x80 and above belong to the name.
      {"C:\\K\xE4se\\Lorvex.exe -c a", "-c a"},
      {"\"C:\\Gr\xFC" "n Zone\\Lorvex.exe\" -c a", "-c a"},
      // Quotes may stand anywhere in the name and need not be balanced.
      {"C:\\\"Program Files\"\\Lorvex.exe -c a", "-c a"},
      {"\"C:\\unbalanced name -c a", ""},
      // Every control character after the name is skipped, not only blanks.
      {"Lorvex.exe\t\r\n\x01 -c a", "-c a"},
      // The rest stays as it is: inner quotes, tabs, trailing blanks.
      {"Lorvex.exe -c \"a b\"\tc  ", "-c \"a b\"\tc  "},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(argumentTextFromCommandLine(c.commandLine, noLeadByte), c.argumentText)
        << c.commandLine;
  }
}

TEST(ArgumentTextFromCommandLine, LeadByteTakesItsTrailByteIntoTheName) {
  // The trail byte 0x22 of a double-byte character opens no quote, and the
  // trail byte 0x20 doesn't end the name.
  EXPECT_STREQ(argumentTextFromCommandLine("C:\\\x81\"x\\Lorvex.exe -c a", leadByte81To9F),
            "-c a");
  EXPECT_STREQ(argumentTextFromCommandLine("C:\\\x81 x\\Lorvex.exe -c a", leadByte81To9F),
            "-c a");
  EXPECT_STREQ(argumentTextFromCommandLine("C:\\\x81 x\\Lorvex.exe -c a", noLeadByte),
            "x\\Lorvex.exe -c a");
  // A lead byte at the very end takes no terminator along.
  EXPECT_STREQ(argumentTextFromCommandLine("Lorvex\x81", leadByte81To9F), "");
}

// The scan counts the "-c" (each is traced) and points at the name, which
// runs to the end of the text; null when there is none.
TEST(ScanArguments, FindsTheOptionAndTheName) {
  struct Case {
    const char* text;
    std::size_t requests;
    const char* name;
  } cases[] = {
      {"", 0, nullptr},
      {"-c my.properties", 1, "my.properties"},
      {"-cmy.properties", 1, "my.properties"},
      {"my.properties", 0, "my.properties"},
      {"-x -c a b", 1, "a b"},
      {"a -c b", 0, "a -c b"},
      {"- c x", 0, "c x"},
      {"-c", 1, nullptr},
      {"-c -", 1, nullptr},
      {"-c -c x", 2, "x"},
      {"-c\tname", 1, "\tname"},
      {"-c x ", 1, "x "},
      {"-", 0, nullptr},
      {"-x -", 0, nullptr},
      {"-c \"C:\\a b\\x.properties\"", 1, "\"C:\\a b\\x.properties\""},
      {"-c gr\xFC" "n.properties", 1, "gr\xFC" "n.properties"},
  };
  for (const Case& c : cases) {
    const ArgumentScan scan = scanArguments(c.text);
    EXPECT_EQ(scan.alternateFileRequests, c.requests) << c.text;
    EXPECT_EQ(scan.alternateFileRequested(), c.requests > 0) << c.text;
    if (c.name == nullptr) {
      EXPECT_EQ(scan.alternateFileName, nullptr) << c.text;
    } else {
      EXPECT_STREQ(scan.alternateFileName, c.name) << c.text;
    }
  }
}

TEST(ScanArguments, KeepsALongNameWhole) {
  const std::string name(20000, 'n');
  const std::string text = "-c " + name;
  const ArgumentScan scan = scanArguments(text.c_str());
  EXPECT_EQ(std::string(scan.alternateFileName), name);
}

}  // namespace
}  // namespace lorvex
