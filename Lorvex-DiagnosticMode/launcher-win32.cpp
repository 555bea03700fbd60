// The launcher's run on Windows. runLauncher shows the whole sequence; the
// steps follow it in the order the run takes them, then the helpers they
// share. Each step is a few system calls around the pure rules. A failure
// shows a message box and the run goes on, except for a working directory
// whose name the ANSI code page can't hold and a property file that can't be
// opened.
//
// Every box is shown through the wide function, in UTF-16: the fixed texts
// converted from Windows-1252, what the system gave (paths, the -c name)
// from the ANSI code page it came in. The logs keep the bytes as they are.
//
// The launcher has no exception runtime: memory that can't be had is a value
// (a failed Text), and a step that meets it answers false. The run then ends
// as a Java runtime that can't be started does: the message "Kann die
// Applikation nicht starten!" and exit code 0.
#include "launcher.h"

#include <windows.h>

#include <direct.h>

#include <climits>
#include <cstring>

#include "arguments.h"
#include "paths.h"
#include "property_words.h"
#include "text.h"
#include "texts.h"
#include "windows1252.h"

namespace lorvex {

namespace {

enum class DirectoryName { kNameable, kUnnameable, kOutOfMemory };
enum class PropertyFile { kLoaded, kMissing, kOutOfMemory };

// The working directory as the runtime's getcwd gives it, "" when it can't.
struct WorkingDirectory {
  char path[MAX_PATH];
};

DirectoryName checkWorkingDirectoryName();
bool ensureWorkDirectories();
bool openTraceLog();
void traceLine(const char* text);
void traceLine(const Text& text);
PropertyFile loadPropertyFile(const ArgumentScan& arguments, PropertyWords& words);
bool runDiagnostic(const Text& commandLine);
void closeTraceLog();
int endCannotStart();

WorkingDirectory readWorkingDirectory();
bool workFilePath(Text& path, const char* name);
void showMessage(const char* text, const char* title, UINT icon);
bool showError(const FramedMessage& frame, const char* ansiPart);
bool showError(const FramedMessage& frame, const WideText& part);
void writeBytes(HANDLE file, const char* bytes, std::size_t count);
bool isUsable(HANDLE handle);

// The trace log's handle: null until openTraceLog, then whatever CreateFileA
// gave. Every step writes through traceLine, which makes it the launcher's one
// process-wide variable.
HANDLE traceLog = nullptr;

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

// The most UTF-16 units a path of Windows can have, with its terminator.
const DWORD kMaxWidePath = 32768;

// The working directory as Windows names it, in UTF-16 and of any length.
// kNameable (nothing read) when it can't be read: the readings that compose
// the paths then show their message, as they always did.
DirectoryName readWideWorkingDirectory(WideText& directory) {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  while (size > 0 && size <= kMaxWidePath) {
    wchar_t* units = directory.extend(size);
    if (units == nullptr) return DirectoryName::kOutOfMemory;
    const DWORD length = GetCurrentDirectoryW(size, units);
    if (length < size) {
      directory.truncate(length);
      return DirectoryName::kNameable;
    }
    // It grew between the two calls: try again with its new size.
    directory.truncate(0);
    if (length <= size) break;
    size = length;
  }
  directory.truncate(0);
  return DirectoryName::kNameable;
}

// The text's bytes in the ANSI code page, appended to `ansi`; false when the
// conversion failed or had to put the default character or a look-alike
// (best fit: a Polish L with stroke becoming L) in the place of a character,
// where the code page reports that. UTF-8 and UTF-7 take neither the flag nor
// the report.
bool appendAsAnsi(Text& ansi, const WideText& wide) {
  const UINT codePage = GetACP();
  const bool utf = codePage == CP_UTF8 || codePage == CP_UTF7;
  const DWORD flags = utf ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL replaced = FALSE;
  BOOL* const report = utf ? nullptr : &replaced;
  const int units = static_cast<int>(wide.size());
  const int bytes =
      WideCharToMultiByte(CP_ACP, flags, wide.data(), units, nullptr, 0, nullptr, report);
  if (bytes <= 0 || replaced) return false;
  char* buffer = ansi.extend(static_cast<std::size_t>(bytes));
  return buffer != nullptr &&
         WideCharToMultiByte(CP_ACP, flags, wide.data(), units, buffer, bytes, nullptr,
                             report) == bytes &&
         !replaced;
}

// Bytes of the ANSI code page appended to `text` in UTF-16; false when they
// don't convert (with MB_ERR_INVALID_CHARS in `flags`, a byte sequence the
// code page doesn't define) or memory failed, and `text` is as it was.
bool appendFromAnsi(WideText& text, const char* bytes, std::size_t count, DWORD flags) {
  if (count == 0) return !text.failed();
  if (count > INT_MAX) return false;
  const int byteCount = static_cast<int>(count);
  const int units = MultiByteToWideChar(CP_ACP, flags, bytes, byteCount, nullptr, 0);
  if (units <= 0) return false;
  const std::size_t start = text.size();
  wchar_t* buffer = text.extend(static_cast<std::size_t>(units));
  if (buffer == nullptr) return false;
  if (MultiByteToWideChar(CP_ACP, flags, bytes, byteCount, buffer, units) != units) {
    text.truncate(start);
    return false;
  }
  return true;
}

// Whether the ANSI code page holds the text exactly: no character is
// replaced on the way into the code page, and the way back gives every unit
// again. The round trip is the proof; the flags only tell early.
DirectoryName holdsExactly(const WideText& wide) {
  Text ansi;
  WideText back;
  const bool converted = appendAsAnsi(ansi, wide) &&
                         appendFromAnsi(back, ansi.data(), ansi.size(), MB_ERR_INVALID_CHARS);
  if (ansi.failed() || back.failed()) return DirectoryName::kOutOfMemory;
  const bool same = converted && back.size() == wide.size() &&
                    std::memcmp(back.data(), wide.data(), wide.size() * sizeof(wchar_t)) == 0;
  return same ? DirectoryName::kNameable : DirectoryName::kUnnameable;
}

// Every path of the run lies below the working directory and goes through
// the ANSI functions, which give "?" for a letter the code page lacks. A
// directory whose name it can't hold gets one message that says why,
// before anything is created, traced or started (the Java runtime could not
// run from there either); kUnnameable once it was shown.
DirectoryName checkWorkingDirectoryName() {
  WideText directory;
  DirectoryName name = readWideWorkingDirectory(directory);
  if (name != DirectoryName::kNameable || directory.size() == 0) return name;
  name = holdsExactly(directory);
  if (name != DirectoryName::kUnnameable) return name;
  return showError(kMessageUnnameableDirectory, directory) ? DirectoryName::kUnnameable
                                                          : DirectoryName::kOutOfMemory;
}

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

// Created anew by every run. Write sharing only: another program may write
// the file while the launcher runs, but not read it.
bool openTraceLog() {
  Text path;
  if (!workFilePath(path, kTraceLogName)) return false;
  traceLog = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return true;
}

// Unbuffered, text and line end as two writes: every line traced before an
// abnormal end is in the file.
void traceBytes(const char* text, std::size_t length) {
  if (!isUsable(traceLog)) return;
  writeBytes(traceLog, text, length);
  writeBytes(traceLog, kLineEnd, sizeof kLineEnd - 1);
}

void traceLine(const char* text) { traceBytes(text, std::strlen(text)); }

void traceLine(const Text& text) { traceBytes(text.data(), text.size()); }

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

// Append-only access (no GENERIC_WRITE or FILE_WRITE_DATA, either of which
// would cancel it) makes the system put every write, the launcher's and the
// inheriting Java runtime's, at the file's current end. So no positioning is
// needed, and two launchers on the same day never overwrite each other.
HANDLE openDiagnosticLog(const Text& path) {
  SECURITY_ATTRIBUTES inheritable = {};
  inheritable.nLength = sizeof inheritable;
  inheritable.bInheritHandle = TRUE;
  return CreateFileA(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void writeLogHeader(HANDLE log, const Text& loggedCommandLine) {
  writeBytes(log, kLogHeader, sizeof kLogHeader - 1);
  writeBytes(log, loggedCommandLine.data(), loggedCommandLine.size());
  writeBytes(log, kLineEnd, sizeof kLineEnd - 1);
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

void closeTraceLog() {
  if (isUsable(traceLog)) CloseHandle(traceLog);
  traceLog = nullptr;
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

// What the system gave in the ANSI code page, as UTF-16. The conversion
// can't fail for a text of the code page; if it did all the same, the bytes
// are taken as Windows-1252 rather than dropped.
bool appendAnsi(WideText& text, const char* ansi) {
  return appendFromAnsi(text, ansi, std::strlen(ansi), 0) ||
         appendWindows1252(text, ansi);
}

// A fixed text and title, Windows-1252. Should memory for the UTF-16 form
// fail, the bytes are shown as they are rather than nothing at all.
void showMessage(const char* text, const char* title, UINT icon) {
  WideText wideText;
  WideText wideTitle;
  if (!appendWindows1252(wideText, text) || !appendWindows1252(wideTitle, title)) {
    MessageBoxA(nullptr, text, title, MB_OK | icon);
    return;
  }
  MessageBoxW(nullptr, wideText.c_str(), wideTitle.c_str(), MB_OK | icon);
}

// An error box that names what the system gave; false, with nothing shown,
// when memory failed.
bool showError(const FramedMessage& frame, const WideText& part) {
  WideText text;
  WideText title;
  if (!composeMessage(text, frame, part) || !appendWindows1252(title, kTitleError)) {
    return false;
  }
  MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
  return true;
}

bool showError(const FramedMessage& frame, const char* ansiPart) {
  WideText part;
  return appendAnsi(part, ansiPart) && showError(frame, part);
}

// The result is not looked at: a failed write loses its bytes and the run
// goes on. The header's parts are far below what one write takes.
void writeBytes(HANDLE file, const char* bytes, std::size_t count) {
  DWORD written = 0;
  WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr);
}

bool isUsable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool isAnsiLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

}  // namespace

const char* processArgumentText() {
  return argumentTextFromCommandLine(GetCommandLineA(), isAnsiLeadByte);
}

}  // namespace lorvex
