// The test kit's runner: runs test programs one at a time, each with a time
// limit, in a job so that nothing it started outlives it, with its standard
// output and error captured; writes each program's whole output and its
// result line to the kit's log, and the result line to the console and to
// the results file that run-tests.cmd counts.
//
//   kit_runner run FOLDER          every program listed in FOLDER\tests.list
//   kit_runner one NAME SECONDS PROGRAM [ARGUMENT...]
//   kit_runner probe               ends at once with 0 (runs this word size?)
//   kit_runner about               one line about this system, for the log
//
// KIT_LOG and KIT_RESULTS name the log and the results file (both appended
// to). Paths are handled in UTF-16 throughout, so a kit folder of any name
// works for the runner itself.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "results.h"
#include "test_program.h"

namespace {

const DWORD kProbeSeconds = 60;
const DWORD kEndWaitMs = 10000;

struct Handle {
  HANDLE h = nullptr;
  explicit Handle(HANDLE handle = nullptr) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~Handle() { reset(); }
  void reset() {
    if (h != nullptr) CloseHandle(h);
    h = nullptr;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

std::wstring variable(const wchar_t* name) {
  std::vector<wchar_t> value(32768);
  DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  return length > 0 && length < value.size() ? std::wstring(value.data(), length) : std::wstring();
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return "";
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string result(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], size, nullptr, nullptr);
  return result;
}

std::wstring widen(const std::string& text) {
  if (text.empty()) return L"";
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], size);
  return result;
}

std::string systemMessage(DWORD error) {
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = "error " + std::to_string(error);
  if (text != nullptr) {
    message += ": " + kit::oneLine(text, 200);
    LocalFree(text);
  }
  return message;
}

void writeAll(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    if (!WriteFile(file, bytes.data() + done, piece, &written, nullptr) || written == 0) return;
    done += written;
  }
}

// Appends to a file that other processes (run-tests.cmd, java-checks.cmd)
// append to as well; each call opens and closes it.
void appendTo(const std::wstring& path, const std::string& bytes) {
  if (path.empty()) return;
  Handle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.h == nullptr) {
    std::fprintf(stderr, "kit_runner: cannot append to %s: %s\n", narrow(path).c_str(),
                 systemMessage(GetLastError()).c_str());
    return;
  }
  writeAll(file.h, bytes);
}

void toConsole(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The result line to the console, the results file and the log.
void record(const std::string& line) {
  toConsole(line);
  appendTo(variable(L"KIT_RESULTS"), line + "\r\n");
  appendTo(variable(L"KIT_LOG"), line + "\r\n");
}

// One argument as the C runtime's parser gives it back: in quotes when it
// holds a blank, a tab or a quote (or is empty), with quotes escaped and the
// backslashes before them doubled.
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring result = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    result += c;
  }
  result.append(2 * backslashes, L'\\');
  return result + L"\"";
}

struct Run {
  kit::Ending ending;
  uint64_t milliseconds = 0;
  std::string output;
  std::string commandLine;
};

std::wstring folderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

// A fresh file in the temporary folder for the program's output, which its
// children inherit too.
HANDLE createOutputFile(std::wstring& path) {
  wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"kit", 0, name) == 0) return nullptr;
  path = name;
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

std::string readFrom(HANDLE file) {
  std::string bytes;
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return bytes;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  return bytes;
}

// A job that ends every process in it when its last handle closes.
HANDLE createJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

// Runs the program in `directory` and waits for it at most `limitSeconds`;
// over the limit it is ended with everything it started.
Run runProgram(const std::wstring& program, const std::vector<std::wstring>& arguments,
               const std::wstring& directory, DWORD limitSeconds) {
  Run run;
  std::wstring commandLine = quoted(program);
  for (const std::wstring& argument : arguments) commandLine += L" " + quoted(argument);
  run.commandLine = narrow(commandLine);

  std::wstring outputPath;
  Handle output(createOutputFile(outputPath));
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                           nullptr));
  if (output.h == nullptr) {
    run.ending.kind = kit::Ending::kNotStarted;
    run.ending.startError = "no temporary file for its output: " + systemMessage(GetLastError());
    return run;
  }
  Handle job(createJob());

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.h;
  startup.hStdOutput = output.h;
  startup.hStdError = output.h;
  PROCESS_INFORMATION process = {};
  std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
  writable.push_back(L'\0');
  const ULONGLONG start = GetTickCount64();
  if (!CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                      directory.c_str(), &startup, &process)) {
    run.ending.kind = kit::Ending::kNotStarted;
    run.ending.startError = systemMessage(GetLastError());
    output.reset();
    DeleteFileW(outputPath.c_str());
    return run;
  }
  Handle processHandle(process.hProcess), thread(process.hThread);
  // Without a job (a system that refuses nesting it) the program alone is
  // ended at the limit.
  const bool inJob = job.h != nullptr && AssignProcessToJobObject(job.h, process.hProcess);
  ResumeThread(process.hThread);

  if (WaitForSingleObject(process.hProcess, limitSeconds * 1000) == WAIT_TIMEOUT) {
    run.ending.kind = kit::Ending::kOverTimeLimit;
    run.ending.limitSeconds = limitSeconds;
    if (inJob) TerminateJobObject(job.h, 1);
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, kEndWaitMs);
  }
  run.milliseconds = GetTickCount64() - start;
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  run.ending.exitCode = exitCode;
  // Whatever the program left running goes now, so that nothing writes to
  // its output any more.
  if (inJob) TerminateJobObject(job.h, 1);
  run.output = readFrom(output.h);
  output.reset();
  DeleteFileW(outputPath.c_str());
  return run;
}

// Runs one program and records its result under `name`; true when it passed
// or skipped.
bool runAndRecord(const std::string& name, const std::wstring& program, const std::vector<std::wstring>& arguments,
                  DWORD limitSeconds) {
  Run run = runProgram(program, arguments, folderOf(program), limitSeconds);
  std::string log = "==== " + name + ": " + run.commandLine + "\r\n" + run.output;
  if (!run.output.empty() && run.output.back() != '\n') log += "\r\n";
  appendTo(variable(L"KIT_LOG"), log);
  const std::string line = kit::resultLine(name, run.milliseconds, run.ending, run.output);
  record(line);
  return line.compare(0, 5, "FAIL ") != 0;
}

std::string baseName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return narrow(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

// "name seconds" per line: the programs of a folder and their time limits.
struct Listed {
  std::string file;
  DWORD seconds;
};

bool readList(const std::wstring& path, std::vector<Listed>& programs) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (file.h == nullptr) return false;
  std::string text = readFrom(file.h);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t blank = line.find(' ');
    if (line.empty() || blank == std::string::npos) continue;
    programs.push_back({line.substr(0, blank), static_cast<DWORD>(std::strtoul(line.c_str() + blank + 1, nullptr, 10))});
  }
  return true;
}

std::string withoutExe(const std::string& file) {
  return file.size() > 4 && file.compare(file.size() - 4, 4, ".exe") == 0 ? file.substr(0, file.size() - 4) : file;
}

// Every program of the folder's list, after a probe that tells whether this
// machine runs the folder's word size at all (one SKIP line when it doesn't).
int runFolder(std::wstring folder) {
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  const std::string prefix = baseName(folder);
  std::vector<Listed> programs;
  if (!readList(folder + L"\\tests.list", programs)) {
    record("FAIL " + prefix + " 0.0s no list of test programs: " + narrow(folder) + "\\tests.list: " +
           systemMessage(GetLastError()));
    return 1;
  }
  Run probe = runProgram(folder + L"\\kit_runner.exe", {L"probe"}, folder, kProbeSeconds);
  if (probe.ending.kind != kit::Ending::kExited || probe.ending.exitCode != 0) {
    record("SKIP " + prefix + " " + kit::formatSeconds(probe.milliseconds) + "s this machine runs no programs of " +
           prefix + ": " + kit::oneLine(kit::reason(probe.ending, probe.output), 300));
    return 0;
  }
  bool passed = true;
  for (const Listed& listed : programs)
    passed = runAndRecord(prefix + "/" + withoutExe(listed.file), folder + L"\\" + widen(listed.file), {},
                          listed.seconds) && passed;
  return passed ? 0 : 1;
}

std::string about() {
  std::string line = "system: ";
  using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto getVersion = reinterpret_cast<RtlGetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (getVersion != nullptr && getVersion(&version) == 0)
    line += "Windows " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "." +
            std::to_string(version.dwBuildNumber);
  using WineGetVersion = const char*(CDECL*)();
  auto wine = reinterpret_cast<WineGetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
  if (wine != nullptr) line += std::string(" under Wine ") + wine();
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  line += sizeof(void*) == 8 || wow64 ? ", 64-bit" : ", 32-bit";
  line += ", ANSI code page " + std::to_string(GetACP());
  HANDLE token = nullptr;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    if (GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size))
      line += elevation.TokenIsElevated ? ", elevated" : ", not elevated";
    CloseHandle(token);
  }
  return line;
}

int usage() {
  std::fputs("usage: kit_runner run FOLDER | one NAME SECONDS PROGRAM [ARGUMENT...] | probe | about\n", stderr);
  return 2;
}

}  // namespace

int main() {
  test_program::reportCrashesWithoutBoxes();
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr || count < 2) return usage();
  const std::wstring command = argv[1];
  if (command == L"probe") return 0;
  if (command == L"about") {
    toConsole(about());
    return 0;
  }
  if (command == L"run" && count == 3) return runFolder(argv[2]);
  if (command == L"one" && count >= 5) {
    std::vector<std::wstring> arguments(argv + 5, argv + count);
    return runAndRecord(narrow(argv[2]), argv[4], arguments, std::wcstoul(argv[3], nullptr, 10)) ? 0 : 1;
  }
  return usage();
}
