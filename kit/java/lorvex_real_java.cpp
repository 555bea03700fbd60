// Lorvex.exe with a real Java runtime: a portable installation below %TEMP%
// (a blank in its name) whose java folder is a directory junction to the
// runtime, a portable.properties that starts the probe class of the checks'
// jar, the launcher run there with OK pressed on its information message,
// and then: exit code 0, the probe's outcome file, the probe's standard
// output and error in the dated diagnostic log, and everything removed again
// without ever reaching through the junction into the runtime.
//
// usage: lorvex_real_java LAUNCHER RUNTIME-DIR JAR BRIDGE-DLL
//
// Prints one line per check ("PASS name", "FAIL name: why", "SKIP name:
// why") and a closing count; ends with 1 when a check failed.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "message_boxes.h"
#include "test_program.h"

namespace {

const char kProbeClass[] = "com.mervalon.nativechecks.LauncherProbe";
const char kProbeOutcome[] = "launcher-probe.txt";
const char kLogDir[] = "Zantiq-Portable\\zantiq";
const char kTraceLog[] = "Zantiq-Portable\\zantiq\\Zantiq-Portable-DiagnosticMode.log";
const char kInformationTitle[] = "Information";
const char kInformationStart[] = "Der Zantiq wird nun im Diagnosemodus gestartet.";
// What the probe writes; see LauncherProbe.java.
const char kProbeStarted[] = "launcher-probe: started";
const char kProbeStderr[] = "launcher-probe: standard error reaches the log too";
const char kProbeOk[] = "launcher-probe: ok ";
// The launcher waits for the Java runtime without a limit; the test doesn't.
const DWORD kRunLimitMs = 180000;

struct Report {
  ULONGLONG startTick = GetTickCount64();
  int passed = 0;
  int failed = 0;
  int skipped = 0;

  void pass(const char* name) {
    ++passed;
    std::printf("PASS %s\n", name);
  }
  void fail(const char* name, const std::string& why) {
    ++failed;
    std::printf("FAIL %s: %s\n", name, why.c_str());
  }
  void skip(const char* name, const std::string& why) {
    ++skipped;
    std::printf("SKIP %s: %s\n", name, why.c_str());
  }
  int close() const {
    unsigned long tenths = static_cast<unsigned long>((GetTickCount64() - startTick) / 100);
    std::printf("lorvex-java: %d passed, %d failed, %d skipped (%lu.%lu s)\n", passed, failed, skipped,
                tenths / 10, tenths % 10);
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
  }
};

// ntdll exports wine_get_version only under Wine.
bool underWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool isFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool isJunction(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string errorText(const char* what) { return std::string(what) + ": error " + std::to_string(GetLastError()); }

// The file's bytes; false when it can't be read. Others may hold it open.
bool readFile(const std::string& path, std::string* bytes) { return test_program::readFile(path, bytes); }

bool writeFile(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

// Starts the command line with the handles of this process (its output goes
// where ours goes) and waits for it; the exit code, or -1 when it didn't
// start or end in time.
long runAndWait(const std::string& commandLine, DWORD limitMs) {
  std::vector<char> command(commandLine.begin(), commandLine.end());
  command.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
    return -1;
  CloseHandle(info.hThread);
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(info.hProcess, limitMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(info.hProcess, &code);
  } else {
    TerminateProcess(info.hProcess, 99);
  }
  CloseHandle(info.hProcess);
  return static_cast<long>(code);
}

// `link` becomes a directory junction to `target` through cmd's mklink /J,
// which needs no administrator rights.
bool makeJunction(const std::string& link, const std::string& target) {
  char comspec[MAX_PATH] = "cmd.exe";
  GetEnvironmentVariableA("ComSpec", comspec, sizeof comspec);
  std::fflush(stdout);
  long code = runAndWait("\"" + std::string(comspec) + "\" /c mklink /J \"" + link + "\" \"" + target + "\"", 60000);
  return code == 0 && isJunction(link);
}

bool copyTree(const std::string& from, const std::string& to) {
  if (!CreateDirectoryA(to.c_str(), nullptr)) return false;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((from + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ok = copyTree(from + "\\" + name, to + "\\" + name) && ok;
    else
      ok = CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), TRUE) && ok;
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return ok;
}

// Removes the folder and what it holds. The junction is removed as a link
// and never entered: the runtime it points to stays untouched.
bool removeTree(const std::string& dir) { return test_program::removeTree(test_program::wideFrom(dir)); }

using test_program::todaySuffix;

struct LauncherRun {
  bool started = false;
  bool ended = false;
  DWORD exitCode = 0;
  std::vector<message_boxes::Box> boxes;
  std::string dateBefore;
  std::string dateAfter;
};

// Runs the launcher in the installation as a user would, pressing OK on
// every box. The launcher and the Java runtime it starts run in a job, so
// that a run that doesn't end in time leaves no process behind.
LauncherRun runLauncher(const std::string& installation, const std::string& launcher) {
  LauncherRun run;
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (job != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  std::string commandLine = "\"" + launcher + "\"";
  std::vector<char> command(commandLine.begin(), commandLine.end());
  command.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  run.dateBefore = todaySuffix();
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                     installation.c_str(), &startup, &info)) {
    run.started = true;
    if (job != nullptr && !AssignProcessToJobObject(job, info.hProcess))
      std::printf("  (the launcher runs outside a job: %s)\n", errorText("AssignProcessToJobObject").c_str());
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    message_boxes::Outcome outcome = message_boxes::pressUntilExit(info.hProcess, kRunLimitMs);
    run.ended = outcome.ended;
    run.boxes = outcome.boxes;
    if (!run.ended) {
      if (job != nullptr) TerminateJobObject(job, 99);
      TerminateProcess(info.hProcess, 99);
      WaitForSingleObject(info.hProcess, 10000);
    }
    GetExitCodeProcess(info.hProcess, &run.exitCode);
    CloseHandle(info.hProcess);
  }
  run.dateAfter = todaySuffix();
  if (job != nullptr) CloseHandle(job);
  return run;
}

// A folder of our own below %TEMP%, with a blank in its name.
std::string makeInstallation() {
  char temp[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof temp, temp);
  if (length == 0 || length >= sizeof temp) return "";
  std::string base(temp, length);
  if (!base.empty() && base.back() == '\\') base.pop_back();
  std::string dir = base + "\\Zantiq launcher java " + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(GetTickCount());
  return CreateDirectoryA(dir.c_str(), nullptr) ? dir : "";
}

void showFile(const char* what, const std::string& path) {
  std::string bytes;
  if (readFile(path, &bytes))
    std::printf("---- %s (%s):\n%s\n---- end of %s\n", what, path.c_str(), bytes.c_str(), what);
  else
    std::printf("---- %s: %s can't be read\n", what, path.c_str());
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Inputs {
  std::string launcher;
  std::string runtime;
  std::string jar;
  std::string bridge;
};

// Everything the test uses must be there, or nothing is run.
bool checkInputs(const Inputs& in, Report& report) {
  std::string missing;
  for (const std::string& file : {in.launcher, in.runtime + "\\bin\\java.exe", in.jar, in.bridge})
    if (!isFile(file)) missing += (missing.empty() ? "" : ", ") + file;
  if (!missing.empty()) {
    report.fail("launcher.inputs", "missing: " + missing);
    return false;
  }
  report.pass("launcher.inputs");
  return true;
}

// java becomes a junction to the runtime. Wine makes no junctions: there,
// and only there, the runtime is copied instead.
bool linkRuntime(const std::string& installation, const Inputs& in, Report& report) {
  std::string java = installation + "\\java";
  if (makeJunction(java, in.runtime) && isFile(java + "\\bin\\java.exe")) {
    report.pass("launcher.java-junction");
    return true;
  }
  if (!underWine()) {
    report.fail("launcher.java-junction", "mklink /J \"" + java + "\" \"" + in.runtime + "\" made no junction");
    return false;
  }
  RemoveDirectoryA(java.c_str());
  if (!copyTree(in.runtime, java)) {
    report.fail("launcher.java-junction", "Wine makes no junctions, and the copy of the runtime failed");
    return false;
  }
  report.skip("launcher.java-junction", "Wine makes no directory junctions; the runtime was copied instead");
  return true;
}

bool prepare(const std::string& installation, const Inputs& in, Report& report) {
  std::string properties = "-cp \"" + in.jar + "\" " + kProbeClass + " \"" + in.bridge + "\" " + kProbeOutcome + "\r\n";
  if (!CopyFileA(in.launcher.c_str(), (installation + "\\Lorvex.exe").c_str(), FALSE) ||
      !writeFile(installation + "\\portable.properties", properties)) {
    report.fail("launcher.installation", errorText("cannot copy Lorvex.exe or write portable.properties"));
    return false;
  }
  report.pass("launcher.installation");
  return linkRuntime(installation, in, report);
}

void checkRun(const LauncherRun& run, Report& report) {
  if (!run.started) {
    report.fail("launcher.run", errorText("CreateProcess of Lorvex.exe"));
    return;
  }
  if (!run.ended) {
    report.fail("launcher.run", "the launcher did not end within " + std::to_string(kRunLimitMs / 1000) + " s");
    return;
  }
  std::string boxes;
  for (const message_boxes::Box& box : run.boxes) boxes += " [" + box.title + ": " + box.text.substr(0, 60) + "]";
  if (run.boxes.size() != 1 || run.boxes[0].title != kInformationTitle ||
      run.boxes[0].text.compare(0, sizeof kInformationStart - 1, kInformationStart) != 0) {
    report.fail("launcher.run", "expected the information message alone, got" + (boxes.empty() ? " none" : boxes));
    return;
  }
  if (run.exitCode != 0) {
    report.fail("launcher.run", "exit code " + std::to_string(static_cast<long>(run.exitCode)));
    return;
  }
  report.pass("launcher.run");
}

void checkProbe(const std::string& installation, Report& report) {
  std::string outcome;
  if (!readFile(installation + "\\" + kProbeOutcome, &outcome)) {
    report.fail("launcher.probe", std::string("the probe wrote no ") + kProbeOutcome + ": it did not run");
    return;
  }
  while (!outcome.empty() && (outcome.back() == '\n' || outcome.back() == '\r')) outcome.pop_back();
  if (outcome.compare(0, 3, "ok ") != 0) {
    report.fail("launcher.probe", outcome);
    return;
  }
  std::printf("  probe: %s\n", outcome.c_str());
  report.pass("launcher.probe");
}

void checkDiagnosticLog(const std::string& installation, const LauncherRun& run, Report& report) {
  std::string log;
  std::string prefix = installation + "\\" + kLogDir + "\\diagnostic.log.";
  if (!readFile(prefix + run.dateBefore, &log) && !readFile(prefix + run.dateAfter, &log)) {
    report.fail("launcher.diagnostic-log", "no " + prefix + run.dateBefore);
    return;
  }
  std::string missing;
  for (const char* part : {"----------\r\n", "java\\bin\\java.exe", kProbeStarted, kProbeStderr, kProbeOk})
    if (!holds(log, part)) missing += std::string(missing.empty() ? "" : ", ") + "\"" + part + "\"";
  if (!missing.empty()) {
    report.fail("launcher.diagnostic-log", "it lacks " + missing);
    return;
  }
  report.pass("launcher.diagnostic-log");
}

void cleanUp(const std::string& installation, const Inputs& in, Report& report) {
  bool removed = removeTree(installation);
  // The runtime must be whole: removing the junction never reaches into it.
  if (!isFile(in.runtime + "\\bin\\java.exe")) {
    report.fail("launcher.cleanup", "the runtime lost bin\\java.exe");
  } else if (!removed) {
    report.fail("launcher.cleanup", "cannot remove " + installation);
  } else {
    report.pass("launcher.cleanup");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: lorvex_real_java LAUNCHER RUNTIME-DIR JAR BRIDGE-DLL\n");
    return 2;
  }
  Inputs in{argv[1], argv[2], argv[3], argv[4]};
  while (!in.runtime.empty() && in.runtime.back() == '\\') in.runtime.pop_back();
  Report report;
  std::printf("  %s\n", underWine() ? "under Wine" : "on Windows");
  if (!checkInputs(in, report)) return report.close();

  std::string installation = makeInstallation();
  if (installation.empty()) {
    report.fail("launcher.installation", errorText("cannot make a folder below %TEMP%"));
    return report.close();
  }
  std::printf("  installation: %s\n", installation.c_str());
  if (prepare(installation, in, report)) {
    LauncherRun run = runLauncher(installation, installation + "\\Lorvex.exe");
    int failedBefore = report.failed;
    checkRun(run, report);
    checkProbe(installation, report);
    checkDiagnosticLog(installation, run, report);
    if (report.failed != failedBefore) {
      showFile("trace log", installation + "\\" + kTraceLog);
      showFile("diagnostic log", installation + "\\" + kLogDir + "\\diagnostic.log." + run.dateBefore);
    }
  }
  cleanUp(installation, in, report);
  return report.close();
}
