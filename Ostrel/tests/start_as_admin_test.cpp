// startAsAdmin through the built library's export: the shell's "runas" verb
// really starts a program, and a missing file gives false. Wine starts the
// program at once; Windows asks for consent first unless this process is
// elevated already or its administrator is not asked (then the start is
// skipped, with the reason, rather than waiting for a click).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fake_jni.h"
#include "message_boxes.h"
#include "test_program.h"

namespace {

using StartAsAdmin = jboolean(JNICALL*)(JNIEnv*, jclass, jint, jstring, jstring, jstring);

StartAsAdmin exportedStartAsAdmin() {
  HMODULE library = LoadLibraryA(test_program::besideSelf(OSTREL_DLL).c_str());
  if (library == nullptr) return nullptr;
  return reinterpret_cast<StartAsAdmin>(reinterpret_cast<void*>(
      GetProcAddress(library, "Java_com_mervalon_module_updater_data_core_Ostrel_startAsAdmin")));
}

// The file's bytes, "" while it isn't there.
std::string readFile(const std::string& path) {
  std::string content;
  test_program::readFile(path, &content);
  return content;
}

std::string scratchDirectory() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string directory = std::string(temp) + "ostrel-start-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(directory.c_str(), nullptr);
  return directory;
}

DWORD policyValue(const char* name, DWORD otherwise) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", name,
                   RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    return otherwise;
  return value;
}

// Why "runas" would show Windows' consent or credentials prompt here, or ""
// when it starts the program without one: this process is elevated, or it
// is an administrator's limited token and the policy elevates without
// prompting (ConsentPromptBehaviorAdmin 0). Wine never asks.
std::string whyElevationPrompts() {
  if (test_program::runningUnderWine()) return "";
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "the process token cannot be read";
  TOKEN_ELEVATION elevation{};
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  const bool known = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                     GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size);
  CloseHandle(token);
  if (!known) return "the process token cannot be read";
  if (elevation.TokenIsElevated) return "";
  if (type == TokenElevationTypeLimited && policyValue("EnableLUA", 1) != 0 &&
      policyValue("ConsentPromptBehaviorAdmin", 5) == 0)
    return "";
  return "Windows would ask for consent to elevate and nobody answers: run the tests from an elevated "
         "command prompt (or where UAC elevates administrators without prompting) to include this test";
}

}  // namespace

TEST(StartAsAdmin, StartsTheProgramWithItsParametersInItsDirectory) {
  const std::string prompt = whyElevationPrompts();
  if (!prompt.empty()) GTEST_SKIP() << prompt;
  StartAsAdmin startAsAdmin = exportedStartAsAdmin();
  ASSERT_NE(startAsAdmin, nullptr);
  std::string directory = scratchDirectory();
  fake_jni::FakeJvm jvm;

  jboolean started = startAsAdmin(jvm.env(), nullptr, 0, jvm.string(test_program::besideSelf(MARKER_EXE).c_str()),
                                  jvm.string("one \"two three\""), jvm.string(directory.c_str()));
  EXPECT_TRUE(started);
  EXPECT_EQ(jvm.unreleasedStrings(), 0);

  std::string marker = directory + "\\marker.txt";
  std::string content;
  for (int i = 0; i < 200 && content.empty(); ++i) {
    Sleep(50);
    content = readFile(marker);
  }
  EXPECT_NE(content.find("one \"two three\""), std::string::npos) << content;
  EXPECT_NE(content.find("cwd=" + directory), std::string::npos) << content;
  DeleteFileA(marker.c_str());
  RemoveDirectoryA(directory.c_str());
}

namespace {

std::string utf8(const std::wstring& units) {
  std::string bytes(units.size() * 3, '\0');
  int size = WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(units.size()), &bytes[0],
                                 static_cast<int>(bytes.size()), nullptr, nullptr);
  bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
  return bytes;
}

jstring javaString(fake_jni::FakeJvm& jvm, const std::wstring& text) {
  return jvm.utf16String(std::u16string(text.begin(), text.end()));
}

}  // namespace

// A user whose profile folder has a letter beyond ASCII: the program lies in a
// folder named Jürgen, gets the parameters Grüße and runs in that folder. The
// marker writes what it got through the wide functions, in UTF-8.
TEST(StartAsAdmin, StartsAProgramInAFolderBeyondAscii) {
  const std::string prompt = whyElevationPrompts();
  if (!prompt.empty()) GTEST_SKIP() << prompt;
  StartAsAdmin startAsAdmin = exportedStartAsAdmin();
  ASSERT_NE(startAsAdmin, nullptr);
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring folder = std::wstring(temp) + L"ostrel-J\u00FCrgen-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring program = folder + L"\\ostrel_marker.exe";
  ASSERT_TRUE(CopyFileW(test_program::wideFrom(test_program::besideSelf(MARKER_EXE)).c_str(), program.c_str(), FALSE));
  const std::wstring parameters = L"Gr\u00FC\u00DFe";
  fake_jni::FakeJvm jvm;

  jboolean started = startAsAdmin(jvm.env(), nullptr, 0, javaString(jvm, program), javaString(jvm, parameters),
                                  javaString(jvm, folder));
  EXPECT_TRUE(started);
  EXPECT_EQ(jvm.unreleasedStrings(), 0);

  const std::wstring marker = folder + L"\\marker.txt";
  std::string content;
  for (int i = 0; i < 200 && content.empty(); ++i) {
    Sleep(50);
    test_program::readFile(marker, &content);
  }
  EXPECT_NE(content.find("\nwcmdline=\"" + utf8(program) + "\" " + utf8(parameters) + "\n"), std::string::npos)
      << content;
  EXPECT_NE(content.find("\nwcwd=" + utf8(folder) + "\n"), std::string::npos) << content;
  DeleteFileW(marker.c_str());
  DeleteFileW(program.c_str());
  RemoveDirectoryW(folder.c_str());
}

// The shell shows its own error box for a file it cannot find and returns only
// once it is closed, so the call runs in a child process whose boxes this test presses.
TEST(StartAsAdmin, MissingFileGivesFalse) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string commandLine = std::string("\"") + self + "\" --gtest_filter=StartAsAdminChild.*";
  SetEnvironmentVariableA("OSTREL_START_CHILD", "1");
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &child));
  SetEnvironmentVariableA("OSTREL_START_CHILD", nullptr);

  message_boxes::Outcome outcome = message_boxes::pressUntilExit(child.hProcess, 60000);
  DWORD exitCode = 1;
  GetExitCodeProcess(child.hProcess, &exitCode);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(exitCode, 0u) << "the child's checks failed";
  EXPECT_FALSE(outcome.boxes.empty()) << "the shell showed no error box";
  for (const message_boxes::Box& box : outcome.boxes) std::printf("shell box: [%s] %s\n", box.title.c_str(), box.text.c_str());
}

TEST(StartAsAdminChild, MissingFile) {
  if (GetEnvironmentVariableA("OSTREL_START_CHILD", nullptr, 0) == 0) GTEST_SKIP();
  StartAsAdmin startAsAdmin = exportedStartAsAdmin();
  ASSERT_NE(startAsAdmin, nullptr);
  fake_jni::FakeJvm jvm;
  EXPECT_FALSE(startAsAdmin(jvm.env(), nullptr, 0, jvm.string("Z:\\no\\such\\program.exe"), nullptr,
                            nullptr));
  EXPECT_EQ(jvm.unreleasedStrings(), 0);
}
