// What runElevated hands to the shell, seen through a recorder linked in place
// of the shell call: nothing is started.
#include <com_mervalon_module_updater_data_core_Ostrel.h>

#include "elevated_start.h"
#include "fake_jni.h"
#include "shell_recorder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Checks every field, including those elevatedRequest never sets, so a field left unzeroed shows
// here.
TEST(RunElevated, FillsTheWholeRequest) {
  ShellRecorder recorder;
  // 0x1234 is positive, so sign extension leaves it as 0x1234.
  HWND owner = windowFromJava(0x1234);
  EXPECT_TRUE(runElevated(owner, L"C:\\u\\setup.exe", L"/quiet", L"C:\\u"));
  ASSERT_EQ(recorder.requests.size(), 1u);
  const RecordedRequest& r = recorder.requests[0];
  // This value holds where sizeof(SHELLEXECUTEINFOW) is 112, as in a 64-bit build.
  EXPECT_EQ(r.raw.cbSize, 112u);
  EXPECT_EQ(r.raw.fMask, 0u);
  EXPECT_EQ(r.raw.hwnd, owner);
  EXPECT_EQ(r.verb, L"runas");
  EXPECT_EQ(r.file, L"C:\\u\\setup.exe");
  EXPECT_EQ(r.parameters, L"/quiet");
  EXPECT_EQ(r.directory, L"C:\\u");
  EXPECT_EQ(r.raw.nShow, SW_SHOWNORMAL);
  EXPECT_EQ(r.raw.hInstApp, nullptr);
  EXPECT_EQ(r.raw.lpIDList, nullptr);
  EXPECT_EQ(r.raw.lpClass, nullptr);
  EXPECT_EQ(r.raw.hkeyClass, nullptr);
  EXPECT_EQ(r.raw.dwHotKey, 0u);
  EXPECT_EQ(r.raw.hIcon, nullptr);
  EXPECT_EQ(r.raw.hProcess, nullptr);
}

// A null pointer means no parameters or directory, while L"" is an empty text. The first call's
// pointers must stay null, and the second call's must point at empty texts.
TEST(RunElevated, PassesNullAndEmptyStringsApart) {
  ShellRecorder recorder;
  runElevated(nullptr, L"a.exe", nullptr, nullptr);
  runElevated(nullptr, L"a.exe", L"", L"");
  ASSERT_EQ(recorder.requests.size(), 2u);
  EXPECT_EQ(recorder.requests[0].raw.hwnd, nullptr);
  EXPECT_EQ(recorder.requests[0].raw.lpParameters, nullptr);
  EXPECT_EQ(recorder.requests[0].raw.lpDirectory, nullptr);
  ASSERT_NE(recorder.requests[1].raw.lpParameters, nullptr);
  ASSERT_NE(recorder.requests[1].raw.lpDirectory, nullptr);
  EXPECT_EQ(recorder.requests[1].parameters, L"");
  EXPECT_EQ(recorder.requests[1].directory, L"");
}

TEST(RunElevated, ReturnsTheShellsAnswer) {
  ShellRecorder recorder;
  // The recorder answers FALSE, as when the shell fails, and runElevated must pass that answer
  // through unchanged.
  recorder.answer = FALSE;
  EXPECT_FALSE(runElevated(nullptr, L"missing.exe", nullptr, nullptr));
}

// Java passes handles as a 32-bit jint. For example, -2147479500 is 0x80001034 in 32 bits, and its
// top bit set widens to 0xFFFFFFFF80001034, while -1 widens to all ones.
TEST(WindowFromJava, SignExtendsTheJint) {
  struct Case {
    int32_t fromJava;
    uint64_t handle;
  } cases[] = {
      {0, 0},
      {0x0A0B2C, 0x0A0B2C},
      {0x7FFFFFFF, 0x7FFFFFFF},
      {-2147479500, 0xFFFFFFFF80001034ull},
      {-1, 0xFFFFFFFFFFFFFFFFull},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reinterpret_cast<uint64_t>(windowFromJava(c.fromJava)), c.handle) << c.fromJava;
  }
}

// The native itself, with the JVM faked and the shell recorded.
namespace {

using Text = std::optional<std::u16string>;

// An empty optional stands for a Java null, and a present value for a Java string of those UTF-16
// units.
jstring javaString(fake_jni::FakeJvm& jvm, const Text& text) {
  return text ? jvm.utf16String(*text) : nullptr;
}

jboolean callStartAsAdmin(fake_jni::FakeJvm& jvm, jint hwnd, const Text& file, const Text& parameters,
                          const Text& directory) {
  return Java_com_mervalon_module_updater_data_core_Ostrel_startAsAdmin(
      jvm.env(), nullptr, hwnd, javaString(jvm, file), javaString(jvm, parameters), javaString(jvm, directory));
}

// Widens unit by unit, which equals the native's wchar_t text where wchar_t is 16 bits, as on
// Windows.
std::wstring wide(const std::u16string& units) { return std::wstring(units.begin(), units.end()); }

}  // namespace

// The character beyond U+FFFF is two units and must reach the shell as the same two units.
TEST(StartAsAdmin, HandsTheJavaStringsUtf16AndTheWidenedWindowToTheShell) {
  ShellRecorder recorder;
  fake_jni::FakeJvm jvm;
  // C:\Users\Jürgen\AppData\Local\Temp\setup.exe, "Grüße – 𝄞" (a character
  // beyond U+FFFF is two units), C:\Users\Jürgen.
  const std::u16string file = u"C:\\Users\\J\u00FCrgen\\AppData\\Local\\Temp\\setup.exe";
  const std::u16string parameters = u"Gr\u00FC\u00DFe \u2013 \U0001D11E";
  const std::u16string directory = u"C:\\Users\\J\u00FCrgen";
  EXPECT_TRUE(callStartAsAdmin(jvm, -2147479500, file, parameters, directory));
  ASSERT_EQ(recorder.requests.size(), 1u);
  EXPECT_EQ(reinterpret_cast<uint64_t>(recorder.requests[0].raw.hwnd), 0xFFFFFFFF80001034ull);
  EXPECT_EQ(recorder.requests[0].file, wide(file));
  EXPECT_EQ(recorder.requests[0].parameters, wide(parameters));
  EXPECT_EQ(recorder.requests[0].directory, wide(directory));
  // Each string is read with GetStringLength and then GetStringRegion, in the order file,
  // parameters, directory, with no other JNI calls. The check after it confirms that no string is
  // left unreleased.
  EXPECT_EQ(jvm.callLog(), (std::vector<std::string>{"GetStringLength", "GetStringRegion", "GetStringLength",
                                                     "GetStringRegion", "GetStringLength", "GetStringRegion"}));
  EXPECT_EQ(jvm.unreleasedStrings(), 0);
}

// A Java null is never read, so only the file's length and region are asked.
TEST(StartAsAdmin, NullParametersAndDirectoryAreNotAsked) {
  ShellRecorder recorder;
  fake_jni::FakeJvm jvm;
  EXPECT_TRUE(callStartAsAdmin(jvm, 0, u"setup.exe", std::nullopt, std::nullopt));
  ASSERT_EQ(recorder.requests.size(), 1u);
  EXPECT_EQ(recorder.requests[0].raw.lpParameters, nullptr);
  EXPECT_EQ(recorder.requests[0].raw.lpDirectory, nullptr);
  EXPECT_EQ(recorder.requests[0].raw.hwnd, nullptr);
  EXPECT_EQ(jvm.calls("GetStringLength"), 1);
  EXPECT_EQ(jvm.calls("GetStringRegion"), 1);
}

TEST(StartAsAdmin, ReportsWhatTheShellAnswered) {
  ShellRecorder recorder;
  recorder.answer = FALSE;
  fake_jni::FakeJvm jvm;
  // Empty strings are not null: they reach the shell as empty texts, and the shell's FALSE is
  // passed on.
  EXPECT_FALSE(callStartAsAdmin(jvm, 0, u"setup.exe", u"", u""));
  ASSERT_EQ(recorder.requests.size(), 1u);
  EXPECT_EQ(recorder.requests[0].parameters, L"");
  EXPECT_EQ(recorder.requests[0].directory, L"");
}

// Up to 511 units on the stack, more in a heap block: either way whole.
TEST(StartAsAdmin, StringsOfAnyLengthReachTheShellWhole) {
  // 511 units and the terminator just fill the 512-unit stack room, 512 and 513 are the first
  // lengths that need a heap block, and 40000 needs a large one.
  for (size_t length : {511u, 512u, 513u, 40000u}) {
    ShellRecorder recorder;
    fake_jni::FakeJvm jvm;
    // The three-unit prefix plus length - 3 units makes each string exactly `length` units.
    std::u16string file = u"C:\\" + std::u16string(length - 3, u'\u00E4');
    std::u16string parameters(length, u'p');
    std::u16string directory = u"D:\\" + std::u16string(length - 3, u'd');
    EXPECT_TRUE(callStartAsAdmin(jvm, 0, file, parameters, directory)) << length;
    ASSERT_EQ(recorder.requests.size(), 1u) << length;
    EXPECT_EQ(recorder.requests[0].file, wide(file)) << length;
    EXPECT_EQ(recorder.requests[0].parameters, wide(parameters)) << length;
    EXPECT_EQ(recorder.requests[0].directory, wide(directory)) << length;
  }
}

// No file, or a string with U+0000, which a terminated text would cut: the
// shell is not called.
TEST(StartAsAdmin, WithoutAFileOrWithU0000TheShellIsNotCalled) {
  // One recorder spans every case, so an empty list at the end shows that no case reached the
  // shell.
  ShellRecorder recorder;
  // The explicit length keeps the U+0000, where the literal alone would stop before it.
  const std::u16string withNul(u"a\0b", 3);
  const struct {
    const char* what;
    Text file, parameters, directory;
    int stringsRead;  // GetStringRegion calls up to the refusal
  } cases[] = {
      {"no file", std::nullopt, u"/s", u"C:\\u", 0},
      {"U+0000 in the file", withNul, u"/s", u"C:\\u", 1},
      {"U+0000 in the parameters", u"setup.exe", withNul, u"C:\\u", 2},
      {"U+0000 in the directory", u"setup.exe", std::nullopt, withNul, 2},
      {"U+0000 in a long directory", u"setup.exe", u"/s", std::u16string(600, u'x') + withNul, 3},
  };
  for (const auto& c : cases) {
    fake_jni::FakeJvm jvm;
    EXPECT_FALSE(callStartAsAdmin(jvm, 0, c.file, c.parameters, c.directory)) << c.what;
    // The count shows where the native stopped: a U+0000 in the parameters is found on the second
    // read. A null parameters is not read, so the directory case also stops at 2. The 603-unit
    // directory shows that the heap path refuses as well.
    EXPECT_EQ(jvm.calls("GetStringRegion"), c.stringsRead) << c.what;
    // A refusal must not leave a Java exception pending.
    EXPECT_TRUE(jvm.pendingException().empty()) << c.what;
  }
  EXPECT_TRUE(recorder.requests.empty());
}
