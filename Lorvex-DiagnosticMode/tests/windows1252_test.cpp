#include "windows1252.h"

#include <gtest/gtest.h>

#include <string>

#include "texts.h"

namespace lorvex {
namespace {

std::wstring str(const WideText& text) { return std::wstring(text.data(), text.size()); }

TEST(Windows1252, MapsEachByteToItsCharacter) {
  const struct {
    unsigned char byte;
    wchar_t unit;
  } cases[] = {
      {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F},
      // The code page's own characters in the C1 range.
      {0x80, 0x20AC}, {0x82, 0x201A}, {0x8A, 0x0160}, {0x8C, 0x0152}, {0x91, 0x2018},
      {0x96, 0x2013}, {0x99, 0x2122}, {0x9C, 0x0153}, {0x9F, 0x0178},
      // The five it leaves undefined stand for the control of that value.
      {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
      // Latin-1 above: the umlauts of the messages.
      {0xA0, 0x00A0}, {0xC4, 0x00C4}, {0xDF, 0x00DF}, {0xE4, 0x00E4}, {0xF6, 0x00F6},
      {0xFC, 0x00FC}, {0xFF, 0x00FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(windows1252Unit(c.byte), c.unit);
  }
}

TEST(Windows1252, AppendsOneUnitPerByte) {
  WideText text;
  ASSERT_TRUE(text.append(L"<"));
  ASSERT_TRUE(appendWindows1252(text, "abst\xFCrzt \x80 \x9F"));
  ASSERT_TRUE(appendWindows1252(text, ""));
  EXPECT_EQ(str(text), L"<abst\u00FCrzt \u20AC \u0178");
  EXPECT_EQ(text.data()[text.size()], L'\0');

  WideText information;
  ASSERT_TRUE(appendWindows1252(information, kInformationMessage));
  const std::string bytes = kInformationMessage;
  ASSERT_EQ(information.size(), bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(information.data()[i], windows1252Unit(static_cast<unsigned char>(bytes[i])));
  }
}

// Room for a system call to fill: zeroed, with the terminator after it;
// what is left unused is dropped again.
TEST(WideText, ExtendsByZeroedUnitsAndTruncates) {
  WideText text;
  ASSERT_TRUE(text.append(L"ab"));
  wchar_t* room = text.extend(5);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(text.size(), 7u);
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(room[i], L'\0');
  room[0] = L'c';
  text.truncate(3);
  EXPECT_EQ(str(text), L"abc");
  EXPECT_EQ(text.data()[3], L'\0');

  EXPECT_EQ(text.extend(static_cast<std::size_t>(-1) / 4), nullptr);
  EXPECT_TRUE(text.failed());
  EXPECT_FALSE(appendWindows1252(text, "x"));
  EXPECT_EQ(str(text), L"abc");
}

}  // namespace
}  // namespace lorvex
