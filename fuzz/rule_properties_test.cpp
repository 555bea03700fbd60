// Properties of the small pure rules over many generated inputs: each rule's
// result read back the way its reader reads it. A fixed seed keeps every run
// the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "arguments.h"
#include "fake_jni/java_string_codec.h"
#include "modified_utf8.h"
#include "paths.h"
#include "rule_adapters.h"
#include "temporary_title.h"
#include "texts.h"
#include "utc_offset.h"

namespace {

constexpr int kRounds = 100000;

std::vector<std::string> splitOn(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

TEST(LogDateSuffix, ReadsBackAsTheDateInDecimalWithoutLeadingZeros) {
  std::mt19937 random(1);
  std::uniform_int_distribution<unsigned> any;
  for (int round = 0; round < kRounds; ++round) {
    // Half of the rounds near real dates, half over every unsigned value.
    const unsigned date[3] = {round % 2 ? any(random) : 1601 + any(random) % 29000,
                              round % 2 ? any(random) : any(random) % 13,
                              round % 2 ? any(random) : any(random) % 32};
    lorvex::Text text;
    ASSERT_TRUE(lorvex::appendLogDateSuffix(text, date[0], date[1], date[2]));
    const std::string suffix = lorvex::testing::str(text);
    const std::vector<std::string> parts = splitOn(suffix, '-');
    ASSERT_EQ(parts.size(), 3u) << suffix;
    for (int i = 0; i < 3; ++i) {
      ASSERT_FALSE(parts[i].empty()) << suffix;
      ASSERT_EQ(parts[i].find_first_not_of("0123456789"), std::string::npos) << suffix;
      ASSERT_TRUE(parts[i] == "0" || parts[i][0] != '0') << suffix;
      ASSERT_EQ(std::stoull(parts[i]), date[i]) << suffix;
    }
  }
}

// The first argument as the system and the C runtime split a command line:
// in quotes up to the closing quote, otherwise up to a blank or tab.
std::string firstArgument(const std::string& commandLine) {
  if (!commandLine.empty() && commandLine[0] == '"') {
    return commandLine.substr(1, commandLine.find('"', 1) - 1);
  }
  return commandLine.substr(0, commandLine.find_first_of(" \t"));
}

bool noLeadByte(unsigned char) { return false; }

TEST(JavaCommandLine, HandsTheRuntimeItsPathAndTheArgumentTextWhole) {
  // Bytes a working directory may hold (never a double quote), and bytes of
  // an argument text, blanks, quotes and controls among them.
  const std::string directoryBytes = "C:\\ab. \t_-()\xE4\xFC\x81\xA0";
  const std::string argumentBytes = "-Dx=\" \t\\ab\x01\x1F\xE4";
  std::mt19937 random(2);
  auto generate = [&](const std::string& alphabet, std::size_t maxLength) {
    std::string text(random() % (maxLength + 1), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < kRounds; ++round) {
    const std::string directory = generate(directoryBytes, 40);
    const std::string argumentText = generate(argumentBytes, 40);
    const std::string commandLine = lorvex::testing::javaCommandLine(directory, argumentText);
    const std::string program = directory + "\\" + lorvex::kJavaRuntime;

    ASSERT_EQ(firstArgument(commandLine), program) << commandLine;
    ASSERT_EQ(commandLine[0] == '"', program.find_first_of(" \t") != std::string::npos)
        << "quoted exactly when the path holds a blank or tab: " << commandLine;
    ASSERT_EQ(commandLine.substr(commandLine.size() - argumentText.size() - 1),
              " " + argumentText);
    // The launcher's own rule for the program's name finds the same end.
    const std::size_t start = argumentText.find_first_not_of(
        std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
                    "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x20"));
    ASSERT_EQ(std::string(lorvex::argumentTextFromCommandLine(commandLine.c_str(), noLeadByte)),
              start == std::string::npos ? "" : argumentText.substr(start))
        << commandLine;
  }
}

TEST(MakeTemporaryTitle, SpellsEveryTickCountSoThatItReadsBack) {
  std::mt19937 random(3);
  for (int round = 0; round < kRounds; ++round) {
    const uint32_t tick = round < 64 ? (uint32_t{1} << (round % 32)) ^ (0u - round / 32)
                                     : static_cast<uint32_t>(random());
    char title[temporaryTitleSize];
    std::fill(title, title + temporaryTitleSize, '?');
    makeTemporaryTitle(tick, title);
    ASSERT_EQ(title[temporaryTitleSize - 1], '\0');
    ASSERT_EQ(std::string(title, 2), "W:");
    uint32_t readBack = 0;
    for (std::size_t i = 2; i < temporaryTitleSize - 1; ++i) {
      ASSERT_GE(title[i], 'A') << title;
      ASSERT_LE(title[i], 'P') << title;
      if (i >= 10) {
        ASSERT_EQ(title[i], 'A') << title;
      } else {
        readBack |= static_cast<uint32_t>(title[i] - 'A') << (4 * (i - 2));
      }
    }
    ASSERT_EQ(readBack, tick) << title;
  }
}

TEST(UtcOffsetMillis, CountsOnlyTheBiasInForceInWholeMinutes) {
  std::mt19937 random(4);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  for (int round = 0; round < kRounds; ++round) {
    const uint32_t status = round % 4 == 3 ? random() : round % 4;
    const int32_t bias = any(random), standard = any(random), daylight = any(random);
    const int64_t offset = utcOffsetMillis(status, bias, standard, daylight);
    ASSERT_EQ(offset % 60000, 0);
    if (status != kTimeZoneStandard) {
      ASSERT_EQ(utcOffsetMillis(status, bias, 0, daylight), offset);
    }
    if (status != kTimeZoneDaylight) {
      ASSERT_EQ(utcOffsetMillis(status, bias, standard, 0), offset);
    }
    if (bias < INT32_MAX) {
      ASSERT_EQ(utcOffsetMillis(status, bias + 1, standard, daylight), offset - 60000);
    }
  }
}

// The libraries' modified UTF-8 rule against the fake JVM's, which was
// written apart from it from the JNI's definition: over byte strings made of
// the bytes where the forms begin, end and turn overlong, both accept the same
// strings and read the same units; over UTF-16 of every kind, what the JVM's
// side writes is accepted and read back unit for unit.
TEST(ModifiedUtf8, AgreesWithTheJvmsSideOverBytesAndUnits) {
  const unsigned char edges[] = {0x00, 0x01, 'a', 0x7F, 0x80, 0x81, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF4, 0xF8, 0xFE, 0xFF};
  const char16_t unitEdges[] = {0x0000, 0x0001, 0x007F, 0x0080, 0x07FF, 0x0800, 0x20AC,
                                0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFE, 0xFFFF};
  std::mt19937 random(5);
  int valid = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::string bytes(random() % 13, '\0');
    for (char& c : bytes) {
      c = static_cast<char>(random() % 4 == 0 ? random() % 256 : edges[random() % sizeof edges]);
    }
    const std::optional<std::u16string> reference = fake_jni::unitsOfModifiedUtf8(bytes);
    std::u16string units(bytes.size(), u'?');
    size_t count = 0;
    ASSERT_EQ(decodeModifiedUtf8(bytes.data(), bytes.size(), &units[0], &count), reference.has_value())
        << ::testing::PrintToString(bytes);
    ASSERT_EQ(isModifiedUtf8(bytes.data(), bytes.size()), reference.has_value());
    if (!reference) continue;
    ++valid;
    units.resize(count);
    ASSERT_EQ(units, *reference) << ::testing::PrintToString(bytes);
  }
  EXPECT_GT(valid, kRounds / 20) << "too few valid byte strings to compare their units";

  for (int round = 0; round < kRounds; ++round) {
    std::u16string units(random() % 9, u'\0');
    for (char16_t& u : units) {
      u = random() % 2 == 0 ? static_cast<char16_t>(random()) : unitEdges[random() % (sizeof unitEdges / 2)];
    }
    const std::string bytes = fake_jni::modifiedUtf8Of(units);
    ASSERT_EQ(bytes.find('\0'), std::string::npos);
    std::u16string decoded(bytes.size(), u'?');
    size_t count = 0;
    ASSERT_TRUE(decodeModifiedUtf8(bytes.data(), bytes.size(), &decoded[0], &count))
        << ::testing::PrintToString(bytes);
    decoded.resize(count);
    ASSERT_EQ(decoded, units);
  }
}

}  // namespace
