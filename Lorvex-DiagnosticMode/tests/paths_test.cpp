/*
 * Checks the launcher's path and command-line rules through std::string views: joining a directory
 * and a name, the date suffix of the log's name, the runtime's command line built from a working
 * directory and an argument text, and how a command line is shown in the diagnostic log's header.
 * Each local helper calls a rule that fills a Text, expects it to succeed and returns the bytes,
 * so a failing call is reported and its text is still compared.
 */
#include "paths.h"

#include <gtest/gtest.h>

#include <string>

#include "rule_adapters.h"

namespace lorvex {
namespace {

using testing::javaCommandLine;
using testing::str;

// The helper shares the rule's name, so the call must be qualified to reach lorvex::joinPath
// instead of recursing.
std::string joinPath(const char* base, const char* name) {
  Text path;
  EXPECT_TRUE(lorvex::joinPath(path, base, name));
  return str(path);
}

std::string logDateSuffix(unsigned year, unsigned month, unsigned day) {
  Text suffix;
  EXPECT_TRUE(appendLogDateSuffix(suffix, year, month, day));
  return str(suffix);
}

TEST(JoinPath, AddsOneBackslashWhateverTheBaseEndsWith) {
  EXPECT_EQ(joinPath("D:\\Apps\\Client", "zantiq"), "D:\\Apps\\Client\\zantiq");
  // The rule never looks at the base's last character, so "C:\" plus a name gives two backslashes
  // in a row.
  EXPECT_EQ(joinPath("C:\\", "Zantiq-Portable"), "C:\\\\Zantiq-Portable");
  EXPECT_EQ(joinPath("", "portable.properties"), "\\portable.properties");
  EXPECT_EQ(joinPath("D:\\Apps", ""), "D:\\Apps\\");
}

TEST(LogDateSuffix, WritesTheDateWithoutLeadingZeros) {
  struct Case {
    unsigned year, month, day;
    const char* suffix;
  } cases[] = {
      {2014, 9, 16, "2014-9-16"},
      {2014, 12, 31, "2014-12-31"},
      {2015, 1, 5, "2015-1-5"},
      {2014, 10, 1, "2014-10-1"},
      {2100, 2, 28, "2100-2-28"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logDateSuffix(c.year, c.month, c.day), c.suffix);
  }
}

// The runtime's path is the directory plus "\java\bin\java.exe", followed by one blank and the
// argument text unchanged; with "C:\" and " " this gives "C:\\java\bin\java.exe" and then two
// blanks.
TEST(JavaCommandLine, QuotesTheRuntimePathOnlyWhenItHoldsABlankOrTab) {
  struct Case {
    const char* workingDirectory;
    const char* argumentText;
    const char* commandLine;
  } cases[] = {
      {"D:\\Apps\\Client", "-Xmx256m -jar client.jar  ",
       "D:\\Apps\\Client\\java\\bin\\java.exe -Xmx256m -jar client.jar  "},
      {"C:\\Program Files\\Client", "-jar x.jar ",
       "\"C:\\Program Files\\Client\\java\\bin\\java.exe\" -jar x.jar "},
      {"C:\\Tab\there", "a ", "\"C:\\Tab\there\\java\\bin\\java.exe\" a "},
      {"C:\\", " ", "C:\\\\java\\bin\\java.exe  "},
      {"", "", "\\java\\bin\\java.exe "},
      {"C:\\K\xE4se", "a ", "C:\\K\xE4se\\java\\bin\\java.exe a "},
      // Only the runtime's path decides; the arguments are never quoted.
      {"D:\\x", "-Dp=\"a b\" ", "D:\\x\\java\\bin\\java.exe -Dp=\"a b\" "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(javaCommandLine(c.workingDirectory, c.argumentText), c.commandLine);
  }
}

// The builder cuts nothing; a command line's length only matters to isStartable and
// loggedCommandLine below.
TEST(JavaCommandLine, KeepsALongCommandLineWhole) {
  const std::string directory = "D:\\" + std::string(300, 'd');
  const std::string arguments(40000, 'a');
  EXPECT_EQ(javaCommandLine(directory, arguments),
            directory + "\\java\\bin\\java.exe " + arguments);
}

// What the diagnostic log's header shows: a command line the system takes
// whole, a longer one cut to the limit and marked.
TEST(LoggedCommandLine, ShowsALineBeyondTheLimitCutAndMarked) {
  // Sizes one below, at and one above the limit take both branches; three times the limit shows
  // the logged text is still exactly kMaxCommandLine bytes plus " ...".
  for (const std::size_t size : {std::size_t{1}, kMaxCommandLine - 1, kMaxCommandLine,
                                 kMaxCommandLine + 1, 3 * kMaxCommandLine}) {
    const std::string line(size, 'x');
    Text commandLine;
    commandLine.append(line.data(), line.size());
    Text logged;
    ASSERT_TRUE(loggedCommandLine(logged, commandLine));
    EXPECT_EQ(isStartable(commandLine), size <= kMaxCommandLine) << size;
    EXPECT_EQ(str(logged), size <= kMaxCommandLine ? line : line.substr(0, kMaxCommandLine) + " ...")
        << size;
  }
}

}  // namespace
}  // namespace lorvex
