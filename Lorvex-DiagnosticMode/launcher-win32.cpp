// The launcher's run on Windows. runLauncher shows the whole sequence; the
// steps follow it in the order the run takes them, then the helpers they
// share. Each step is a few system calls around the pure rules. A failure
// shows a message box (boxes.h) and the run goes on, except for a working
// directory whose name the ANSI code page can't hold (code_page.h) and a
// property file that can't be opened. The two logs' records are written by
// logs.h.
//
// The launcher has no exception runtime: memory that can't be had is a value
// (a failed Text), and a step that meets it answers false. The run then ends
// as a Java runtime that can't be started does: the message "Kann die
// Applikation nicht starten!" and exit code 0.
#include "launcher.h"

#include <windows.h>

#include <direct.h>

#include "arguments.h"
#include "boxes.h"
#include "code_page.h"
#include "logs.h"
#include "paths.h"
#include "property_words.h"
#include "text.h"
#include "texts.h"

namespace lorvex {

namespace {

enum class PropertyFile { kLoaded, kMissing, kOutOfMemory };

// The working directory as the runtime's getcwd gives it, "" when it can't.
struct WorkingDirectory {
  char path[MAX_PATH];
};

bool ensureWorkDirectories();
bool openTraceLog();
PropertyFile loadPropertyFile(const ArgumentScan& arguments, PropertyWords& words);
bool runDiagnostic(const Text& commandLine);
int endCannotStart();

WorkingDirectory readWorkingDirectory();
bool workFilePath(Text& path, const char* name);

// The property file is read in pieces of this size.
const DWORD kReadChunk = 64 * 1024;

}  // namespace

int runLauncher(const char* argumentText) {
  switch (checkWorkingDirectoryName()) {
    case DirectoryName::kNameable:
      break;
    case DirectoryName::kUnnameable:
      return -1;
    case DirectoryName::kOutOfMemory:
      return endCannotStart();
  }
  // Silent: the trace log can only be created once its directory exists.
  if (!ensureWorkDirectories() || !openTraceLog()) return endCannotStart();
  traceLine(kTraceStarting);
  traceLine(kTraceCheckForParams);
  const ArgumentScan arguments = scanArguments(argumentText);
  for (std::size_t i = 0; i < arguments.alternateFileRequests; ++i) {
    traceLine(kTraceLoadAnotherPropertyFile);
  }
  if (arguments.alternateFileName != nullptr) {
    traceLine(kTraceExtractProperty);
    traceLine(arguments.alternateFileName);
  }
  traceLine(kTraceTryToLoadProperties);
  PropertyWords words;
  switch (loadPropertyFile(arguments, words)) {
    case PropertyFile::kLoaded:
      break;
    case PropertyFile::kMissing:
      // The trace log is left for the end of the process to close.
      return -1;
    case PropertyFile::kOutOfMemory:
      return endCannotStart();
  }
  Text commandLine;
  if (!javaCommandLine(commandLine, readWorkingDirectory().path, words.argumentText)) {
    return endCannotStart();
  }
  if (!runDiagnostic(commandLine)) {
    showMessage(kMessageCannotStart, kTitleError, MB_ICONERROR);
  }
  closeTraceLog();
  return 0;
}

namespace {

bool isDirectory(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  traceLine(kTracePathIsWrong);
  traceLine(path);
  return false;
}

// A second look, silent.
bool isDirectoryNow(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// False only when memory for the message failed. Another launcher started
// at the same moment may create the directory between the look and the
// creation: a directory that exists by then counts as created by this run.
bool ensureDirectory(const char* path) {
  if (isDirectory(path)) {
    traceLine(kTraceDirExists);
    traceLine(path);
    return true;
  }
  if (CreateDirectoryA(path, nullptr)) return true;
  if (GetLastError() == ERROR_ALREADY_EXISTS && isDirectoryNow(path)) return true;
  return showError(kMessageDirectoryNotCreated, path);
}

// The inner directory is tried whatever became of the outer one.
bool ensureWorkDirectories() {
  Text outer;
  Text inner;
  if (!joinPath(outer, readWorkingDirectory().path, kPortableDirectory) ||
      !inner.append(outer) || !appendPathPart(inner, kInnerDirectory)) {
    return false;
  }
  return ensureDirectory(outer.c_str()) && ensureDirectory(inner.c_str());
}

// Created anew by every run, in the directory that the first preparation
// made.
bool openTraceLog() {
  Text path;
  if (!workFilePath(path, kTraceLogName)) return false;
  createTraceLog(path.c_str());
  return true;
}

// Only a disk file is read. A name such as COM1, NUL or a pipe's opens a
// device, which could block the launcher for good: it is closed unread and
// counts as a file that can't be opened. Other programs may read and write
// the file meanwhile.
HANDLE openPropertyFile(const char* path) {
  const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// Reads piece by piece until the words have all they want: memory stays
// bounded however large the file is. A read error ends the file like its end.
void readPropertyWords(HANDLE file, PropertyWords& words) {
  static char chunk[kReadChunk];
  startPropertyWords(words, kMaxCommandLine);
  DWORD count = 0;
  while (ReadFile(file, chunk, kReadChunk, &count, nullptr) && count > 0) {
    if (!readPropertyBytes(words, chunk, count)) break;
  }
  finishPropertyWords(words);
}

// The name is joined to the working directory even when it is a full path,
// and when it is empty, which gives a path ending in a backslash: no file.
PropertyFile loadPropertyFile(const ArgumentScan& arguments, PropertyWords& words) {
  const char* name = kDefaultPropertyFile;
  if (arguments.alternateFileRequested()) {
    name = arguments.alternateFileName != nullptr ? arguments.alternateFileName : "";
  }
  traceLine(kTraceLoadPropertyFile);
  traceLine(name);
  Text path;
  if (!joinPath(path, readWorkingDirectory().path, name)) return PropertyFile::kOutOfMemory;
  const HANDLE file = openPropertyFile(path.c_str());
  if (file == INVALID_HANDLE_VALUE) {
    Text message;
    if (!composeMessage(message, kMessageMissingFile, name)) return PropertyFile::kOutOfMemory;
    traceLine(message);
    if (!showError(kMessageMissingFile, name)) return PropertyFile::kOutOfMemory;
    return PropertyFile::kMissing;
  }
  readPropertyWords(file, words);
  CloseHandle(file);
  return words.argumentText.failed() ? PropertyFile::kOutOfMemory : PropertyFile::kLoaded;
}

// Without the date, so that the trace shows the name every day's log shares.
bool diagnosticLogPath(Text& path) {
  return workFilePath(path, kDiagnosticLogPrefix);
}

// One log per UTC day.
bool appendLogDate(Text& path) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return appendLogDateSuffix(path, now.wYear, now.wMonth, now.wDay);
}

// The Java runtime gets a console of its own, no standard input, and the
// diagnostic log as standard output and standard error. A command line the
// system would refuse is refused here, before the call: implementations of
// the system differ in what they do with one. CreateProcessA may write into
// the command line, so it gets a copy of its own.
bool createJavaProcess(const Text& commandLine, HANDLE log, PROCESS_INFORMATION& process) {
  if (!isStartable(commandLine)) return false;
  Text writable;
  if (!writable.append(commandLine)) return false;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = log;
  startup.hStdError = log;
  return CreateProcessA(nullptr, const_cast<char*>(writable.data()), nullptr, nullptr,
                        TRUE, CREATE_NEW_CONSOLE | CREATE_SEPARATE_WOW_VDM, nullptr,
                        nullptr, &startup, &process) != FALSE;
}

// Returns whether the Java runtime was started; it has ended by then.
// Nothing is prepared before the user has closed the information message.
bool runDiagnostic(const Text& commandLine) {
  traceLine(kTraceExecuteCommand);
  showMessage(kInformationMessage, kTitleInformation, MB_ICONINFORMATION);
  if (!ensureWorkDirectories()) return false;
  Text logPath;
  if (!diagnosticLogPath(logPath)) return false;
  traceLine(kTraceLogPathCreated);
  traceLine(logPath);
  Text logged;
  if (!appendLogDate(logPath) || !loggedCommandLine(logged, commandLine)) return false;
  traceLine(kTraceTryToCreateFile);
  const HANDLE log = openDiagnosticLog(logPath);
  traceLine(isUsable(log) ? kTraceFileCreated : kTraceCouldNotCreateFile);
  writeLogHeader(log, logged);
  traceLine(kTraceTryToCreateProcess);
  PROCESS_INFORMATION process = {};
  const bool started = createJavaProcess(commandLine, log, process);
  if (started) {
    traceLine(kTraceProcessCreated);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  if (isUsable(log)) CloseHandle(log);
  return started;
}

// The end of a run that ran out of memory before the Java runtime's start.
int endCannotStart() {
  showMessage(kMessageCannotStart, kTitleError, MB_ICONERROR);
  closeTraceLog();
  return 0;
}

// Read anew for every path, so that a failure shows its message each time.
// 260 bytes are what the ANSI file operations take for a path anyway.
WorkingDirectory readWorkingDirectory() {
  WorkingDirectory directory = {};
  if (_getcwd(directory.path, MAX_PATH) == nullptr) {
    showMessage(kMessageNoWorkingDirectory, kTitleError, MB_ICONERROR);
    directory.path[0] = '\0';
  }
  directory.path[MAX_PATH - 1] = '\0';
  return directory;
}

// A file in the inner directory, which holds both logs.
bool workFilePath(Text& path, const char* name) {
  return joinPath(path, readWorkingDirectory().path, kPortableDirectory) &&
         appendPathPart(path, kInnerDirectory) && appendPathPart(path, name);
}

bool isAnsiLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

}  // namespace

const char* processArgumentText() {
  return argumentTextFromCommandLine(GetCommandLineA(), isAnsiLeadByte);
}

}  // namespace lorvex
