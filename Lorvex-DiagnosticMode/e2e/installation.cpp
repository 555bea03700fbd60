#include "installation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "test_program.h"

namespace e2e {

const char kTraceLog[] = "Zantiq-Portable\\zantiq\\Zantiq-Portable-DiagnosticMode.log";
const char kLogDir[] = "Zantiq-Portable\\zantiq";
const char kPropertyFile[] = "portable.properties";

namespace {

// A file the tests copy in: a bare name is a file beside the test program
// (the build's bin/ folder, or the test kit's folder of this word size); a
// Linux path (from the environment, such as a signed copy's) is seen
// through Wine's drive Z:; anything else is a Windows path.
std::string sourcePath(const std::string& file) {
  if (file.find_first_of("/\\") == std::string::npos) return test_program::besideSelf(file);
  if (file.front() != '/') return file;
  std::string path = "Z:" + file;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// Through the wide functions: a test may have made names below the
// directory that the ANSI code page lacks letters for.
void removeTree(const std::string& dir) { test_program::removeTree(wideFrom(dir)); }

// This process's environment with `extra` added, as a block for
// CreateProcessA. Variables of the same name are replaced.
std::string environmentBlock(const Environment& extra) {
  std::string block;
  char* strings = GetEnvironmentStringsA();
  for (const char* entry = strings; *entry != '\0'; entry += lstrlenA(entry) + 1) {
    std::string text = entry;
    bool replaced = false;
    for (const auto& [name, value] : extra)
      replaced = replaced || text.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) block += text + '\0';
  }
  FreeEnvironmentStringsA(strings);
  for (const auto& [name, value] : extra) block += name + "=" + value + '\0';
  return block + '\0';
}

}  // namespace

namespace {

// What both forms of start do once the process exists.
Started keepHandles(const PROCESS_INFORMATION& info, DWORD creationFlags, Started begun) {
  begun.process = info.hProcess;
  if (creationFlags & CREATE_SUSPENDED) {
    begun.thread = info.hThread;
  } else {
    CloseHandle(info.hThread);
  }
  return begun;
}

}  // namespace

Started start(const std::string& commandLine, const std::string& directory,
              const Environment& extra, DWORD creationFlags) {
  Started begun = tryStart(commandLine, directory, extra, creationFlags);
  if (begun.startError != 0) {
    ADD_FAILURE() << "cannot start " << commandLine << ": error " << begun.startError;
  }
  return begun;
}

Started tryStart(const std::string& commandLine, const std::string& directory,
                 const Environment& extra, DWORD creationFlags) {
  Started begun;
  begun.dateBefore = todaySuffix();
  std::string environment = environmentBlock(extra);
  std::vector<char> command(commandLine.begin(), commandLine.end());
  command.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  begun.startTick = GetTickCount64();
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, creationFlags,
                      environment.data(), directory.c_str(), &startup, &info)) {
    begun.startError = GetLastError();
    return begun;
  }
  return keepHandles(info, creationFlags, begun);
}

Started start(const std::wstring& commandLine, const std::wstring& directory,
              const Environment& extra, DWORD creationFlags) {
  Started begun;
  begun.dateBefore = todaySuffix();
  std::string environment = environmentBlock(extra);
  std::vector<wchar_t> command(commandLine.begin(), commandLine.end());
  command.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  begun.startTick = GetTickCount64();
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, creationFlags,
                      environment.data(), directory.c_str(), &startup, &info)) {
    ADD_FAILURE() << "cannot start a program (UTF-16 command line): error " << GetLastError();
    return begun;
  }
  return keepHandles(info, creationFlags, begun);
}

void resume(Started& begun) {
  if (begun.thread == nullptr) return;
  ResumeThread(begun.thread);
  CloseHandle(begun.thread);
  begun.thread = nullptr;
}

RunResult finish(Started started, DWORD timeoutMs, const std::function<void()>& whileRunning) {
  resume(started);
  RunResult run;
  run.dateBefore = started.dateBefore;
  if (started.process == nullptr) return run;
  message_boxes::Outcome outcome = message_boxes::pressUntilExit(started.process, timeoutMs, whileRunning);
  run.elapsedMs = GetTickCount64() - started.startTick;
  run.dateAfter = todaySuffix();
  run.boxes = outcome.boxes;
  run.ended = outcome.ended;
  if (!run.ended) {
    ADD_FAILURE() << "the program did not end within " << timeoutMs << " ms";
    TerminateProcess(started.process, 99);
    WaitForSingleObject(started.process, 5000);
  }
  GetExitCodeProcess(started.process, &run.exitCode);
  CloseHandle(started.process);
  return run;
}

Installation::Installation(const std::string& label) {
  char temp[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof temp, temp);
  std::string base(temp, length);
  if (!base.empty() && base.back() == '\\') base.pop_back();
  static int count = 0;
  dir_ = base + "\\lorvex-e2e-" + label + "-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++count);
  removeTree(dir_);
  EXPECT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
}

Installation::~Installation() { removeTree(dir_); }

void Installation::write(const std::string& relative, const std::string& bytes) const {
  HANDLE file = CreateFileA(path(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path(relative);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  EXPECT_EQ(written, bytes.size());
}

bool Installation::exists(const std::string& relative) const {
  return GetFileAttributesA(path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Installation::read(const std::string& relative) const {
  std::string bytes;
  if (!test_program::readFile(path(relative), &bytes)) ADD_FAILURE() << "cannot read " << path(relative);
  return bytes;
}

void Installation::makeDirectory(const std::string& relative) const {
  std::string full = path(relative);
  // Each level in turn, like mkdir -p.
  for (size_t at = dir_.size() + 1; at != std::string::npos; at = full.find('\\', at + 1))
    CreateDirectoryA(full.substr(0, at).c_str(), nullptr);
  CreateDirectoryA(full.c_str(), nullptr);
  EXPECT_TRUE(GetFileAttributesA(full.c_str()) & FILE_ATTRIBUTE_DIRECTORY) << full;
}

void Installation::copyBuilt(const std::string& file, const std::string& relative) const {
  EXPECT_TRUE(CopyFileA(sourcePath(file).c_str(), path(relative).c_str(), FALSE))
      << sourcePath(file) << " to " << path(relative) << ": error " << GetLastError();
}

// LORVEX_E2E_LAUNCHER (a Linux or Windows path) runs the tests on another file of the
// launcher than the build's own, such as a signed copy.
void Installation::copyLauncher(const std::string& name) const {
  const char* other = std::getenv("LORVEX_E2E_LAUNCHER");
  copyBuilt(other != nullptr && *other != '\0' ? other : LORVEX_EXE, name);
}

void Installation::copyJava() const {
  makeDirectory("java\\bin");
  copyBuilt(JAVA_STANDIN_EXE, "java\\bin\\java.exe");
}

void Installation::remove(const std::string& relative) const {
  // A program's console may hold an inherited handle of the file for a
  // moment after the program has ended: try again for a while.
  std::string file = path(relative);
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (DeleteFileA(file.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return;
    Sleep(50);
  }
  ADD_FAILURE() << "cannot remove " << file << ": error " << GetLastError();
}

long long Installation::size(const std::string& relative) const {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path(relative).c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

Started Installation::startLauncher(const std::string& arguments, const Environment& extra,
                                    const std::string& name) const {
  std::string commandLine = "\"" + path(name) + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  return start(commandLine, dir_, extra);
}

std::string Installation::diagnosticLog(const RunResult& run) const {
  std::string relative = std::string(kLogDir) + "\\diagnostic.log.";
  if (!exists(relative + run.dateBefore) && run.dateAfter != run.dateBefore)
    return read(relative + run.dateAfter);
  return read(relative + run.dateBefore);
}

}  // namespace e2e
