// The launcher's own Windows-1252 table against the system's conversion,
// for every byte value.
#include <gtest/gtest.h>
#include <windows.h>

#include "windows1252.h"

namespace lorvex {
namespace {

TEST(Windows1252, AgreesWithTheSystemForEveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    const char in = static_cast<char>(byte);
    wchar_t out[2] = {};
    ASSERT_EQ(MultiByteToWideChar(1252, 0, &in, 1, out, 2), 1) << byte;
    EXPECT_EQ(windows1252Unit(static_cast<unsigned char>(byte)), out[0]) << byte;
  }
}

}  // namespace
}  // namespace lorvex
