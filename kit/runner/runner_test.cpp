// The kit's runner: the result lines it makes (a table of endings and
// outputs), and how it handles programs that crash, hang, skip or never
// start, run for real through kit_runner.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "results.h"
#include "test_program.h"

namespace {

using kit::Ending;

Ending exited(uint32_t code) {
  Ending ending;
  ending.exitCode = code;
  return ending;
}

TEST(ResultLine, NamesTheOutcomeAndWhy) {
  Ending overLimit;
  overLimit.kind = Ending::kOverTimeLimit;
  overLimit.limitSeconds = 300;
  Ending notStarted;
  notStarted.kind = Ending::kNotStarted;
  notStarted.startError = "error 2: The system cannot find the file specified.";
  const std::string gtestFailure =
      "[ RUN      ] A.b\nx.cpp(3): error: ...\n[  FAILED  ] A.b (5 ms)\n[ RUN      ] C.d\n"
      "[  FAILED  ] C.d, where GetParam() = 4 (1 ms)\n[==========] 2 tests ran.\n"
      "[  FAILED  ] 2 tests, listed below:\n[  FAILED  ] A.b\n[  FAILED  ] C.d, where GetParam() = 4\n";
  const struct {
    const char* what;
    uint64_t ms;
    Ending ending;
    std::string output;
    std::string line;
  } cases[] = {
      {"passed", 12345, exited(0), "[  PASSED  ] 3 tests.\n", "PASS p 12.3s"},
      {"gtest failures", 900, exited(1), gtestFailure, "FAIL p 0.9s exit code 1: failed A.b, C.d"},
      {"plain failure", 0, exited(3), "abnormal program termination\n", "FAIL p 0.0s exit code 3"},
      {"minus one", 0, exited(0xFFFFFFFF), "", "FAIL p 0.0s exit code 4294967295"},
      {"every test skipped", 1500, exited(77), "[  SKIPPED ] 1 test\nevery test skipped: S.t: no prompt\r\n",
       "SKIP p 1.5s S.t: no prompt"},
      {"skipped without a line", 10, exited(77), "", "SKIP p 0.0s the program skipped itself (exit code 77)"},
      {"crash with our report", 2000, exited(0xC0000005),
       "test program: unhandled exception 0xC0000005 at 0x0000000140001234 (t.exe+0x1234)\n",
       "FAIL p 2.0s crashed: unhandled exception 0xC0000005 at 0x0000000140001234 (t.exe+0x1234)"},
      {"crash with Wine's debugger", 2000, exited(0xC0000005),
       "Unhandled exception: page fault on write access to 0x00000000 in 64-bit code (0x0000000140001234).\n"
       "Backtrace:\n",
       "FAIL p 2.0s crashed: Unhandled exception: page fault on write access to 0x00000000 in 64-bit code "
       "(0x0000000140001234)."},
      {"bare crash", 100, exited(0xC0000409), "", "FAIL p 0.1s crashed: exception 0xC0000409"},
      {"over the limit", 301000, overLimit, "", "FAIL p 301.0s over its time limit of 300 s: ended by the runner"},
      {"not started", 0, notStarted, "",
       "FAIL p 0.0s cannot be started: error 2: The system cannot find the file specified."},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::resultLine("p", c.ms, c.ending, c.output), c.line) << c.what;
}

TEST(ResultLine, ListsAtMostFiveFailedTests) {
  std::string output;
  for (int i = 0; i < 7; ++i) output += "[  FAILED  ] S.t" + std::to_string(i) + "\n";
  EXPECT_EQ(kit::failedTests(output), "S.t0, S.t1, S.t2, S.t3, S.t4 and 2 more");
  EXPECT_EQ(kit::oneLine(std::string(500, 'x') + "\r\n", 10), "xxxxxxx...");
}

// A scratch folder with the runner's log and results file.
class Runner : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    dir_ = std::string(temp) + "kit runner " + std::to_string(GetCurrentProcessId()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(dir_.c_str(), nullptr);
    DeleteFileA(log().c_str());
    DeleteFileA(results().c_str());
  }
  void TearDown() override {
    DeleteFileA(log().c_str());
    DeleteFileA(results().c_str());
    test_program::removeTree(test_program::wideFrom(dir_));
  }
  std::string log() const { return dir_ + "\\run-tests.log"; }
  std::string results() const { return dir_ + "\\results"; }

  static std::string read(const std::string& path) {
    std::string bytes;
    test_program::readFile(path, &bytes);
    return bytes;
  }

  // Runs "kit_runner one NAME SECONDS PROGRAM ARGUMENTS" (PROGRAM a file
  // beside this one) and gives its exit code; elapsedMs tells how long the
  // runner took.
  DWORD runOne(const std::string& name, int seconds, const std::string& arguments,
               const std::string& program = "kit_crasher.exe") {
    return runRunner("one " + name + " " + std::to_string(seconds) + " \"" + test_program::besideSelf(program) +
                     "\" " + arguments);
  }

  // Runs kit_runner.exe with the arguments, its log and results file ours,
  // and gives its exit code.
  DWORD runRunner(const std::string& arguments) {
    SetEnvironmentVariableA("KIT_LOG", log().c_str());
    SetEnvironmentVariableA("KIT_RESULTS", results().c_str());
    std::string commandLine = "\"" + test_program::besideSelf("kit_runner.exe") + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const ULONGLONG start = GetTickCount64();
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
      ADD_FAILURE() << commandLine << ": error " << GetLastError();
      return 999;
    }
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
    elapsedMs = GetTickCount64() - start;
    DWORD exitCode = 999;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
  }

  ULONGLONG elapsedMs = 0;
  std::string dir_;
};

TEST_F(Runner, ACrashingProgramFailsWithinSecondsWithItsAddress) {
  EXPECT_EQ(runOne("crash", 120, "crash"), 1u);
  EXPECT_LT(elapsedMs, 30000u);
  const std::string results = read(this->results());
  EXPECT_TRUE(std::regex_match(results, std::regex("FAIL crash [0-9]+\\.[0-9]s crashed: unhandled exception "
                                                   "0xC0000005 at 0x[0-9A-Fa-f]+ \\(kit_crasher\\.exe\\+0x[0-9a-f]+\\)"
                                                   "\r\n")))
      << results;
  const std::string log = read(this->log());
  EXPECT_NE(log.find("about to crash"), std::string::npos) << log;
  EXPECT_NE(log.find(results), std::string::npos) << log;
}

// No report of our own: the system's handling must not wait for anyone
// either (Windows: no error box, as the runner turns it off for what it
// starts; Wine: its debugger prints a backtrace and ends the program when
// the prefix sets WineDbg's ShowCrashDialog to 0).
TEST_F(Runner, ACrashWithoutItsOwnReportFailsWithinSeconds) {
  EXPECT_EQ(runOne("plain", 120, "crash-plain"), 1u);
  EXPECT_LT(elapsedMs, 60000u);
  const std::string results = read(this->results());
  EXPECT_TRUE(std::regex_match(results, std::regex("FAIL plain [0-9.]+s crashed: .*\r\n"))) << results;
  std::printf("%s", read(log()).c_str());
}

TEST_F(Runner, AProgramOverItsTimeLimitIsEndedWithWhatItStarted) {
  const std::string pidFile = dir_ + "\\pid";
  EXPECT_EQ(runOne("hang", 3, "hang \"" + pidFile + "\""), 1u);
  EXPECT_GE(elapsedMs, 3000u);
  EXPECT_LT(elapsedMs, 30000u);
  const std::string results = read(this->results());
  EXPECT_TRUE(std::regex_match(
      results, std::regex("FAIL hang [0-9.]+s over its time limit of 3 s: ended by the runner\r\n")))
      << results;
  const DWORD child = std::strtoul(read(pidFile).c_str(), nullptr, 10);
  ASSERT_NE(child, 0u) << "the hanging program started no child";
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, child);
  if (process != nullptr) {
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0) << "the child still runs";
    CloseHandle(process);
  }
}

TEST_F(Runner, AProgramThatSkipsEveryTestIsSkippedWithItsReason) {
  EXPECT_EQ(runOne("skip", 60, "skip"), 0u);
  EXPECT_TRUE(std::regex_match(read(results()),
                               std::regex("SKIP skip [0-9.]+s Needs\\.Something: the machine lacks it\r\n")))
      << read(results());
}

TEST_F(Runner, AProgramThatCannotStartFails) {
  EXPECT_EQ(runOne("missing", 60, "", "no such program.exe"), 1u);
  EXPECT_TRUE(
      std::regex_match(read(results()), std::regex("FAIL missing 0\\.[0-9]s cannot be started: error 2.*\r\n")))
      << read(results());
}

// "kit_runner run FOLDER" runs every program of the folder's list, whatever
// failed before, records each, and exits with the folder's verdict: 1 when
// any program failed. On Windows nothing else watches a kit's run, so
// run-tests.cmd and the CI take this exit code as the verdict.
TEST_F(Runner, RunningAFolderRunsEveryProgramAndExitsWithTheVerdict) {
  // Copies of kit_crasher: the mode a copy takes is its name's last part.
  const struct {
    const char* what;
    std::vector<std::string> programs;
    DWORD exitCode;
  } cases[] = {
      {"every program passes", {"first-pass", "second-pass"}, 0},
      {"a skip is no failure", {"first-skip", "second-pass"}, 0},
      {"the first fails, the last passes", {"first-fail", "second-pass", "third-pass"}, 1},
      {"the last fails", {"first-pass", "second-fail"}, 1},
  };
  int number = 0;
  for (const auto& c : cases) {
    const std::string folder = dir_ + "\\win" + std::to_string(++number);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    ASSERT_TRUE(CopyFileA(test_program::besideSelf("kit_runner.exe").c_str(), (folder + "\\kit_runner.exe").c_str(),
                          FALSE));
    std::string list;
    for (const std::string& program : c.programs) {
      ASSERT_TRUE(CopyFileA(test_program::besideSelf("kit_crasher.exe").c_str(),
                            (folder + "\\" + program + ".exe").c_str(), FALSE));
      list += program + ".exe 60\r\n";
    }
    std::FILE* file = std::fopen((folder + "\\tests.list").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(list.c_str(), file);
    std::fclose(file);
    DeleteFileA(results().c_str());

    EXPECT_EQ(runRunner("run \"" + folder + "\""), c.exitCode) << c.what;
    std::string expected;
    for (const std::string& program : c.programs) {
      const std::string mode = program.substr(program.find('-') + 1);
      expected += (mode == "pass" ? "PASS" : mode == "skip" ? "SKIP" : "FAIL") + std::string(" win") +
                  std::to_string(number) + "/" + program + " [0-9.]+s.*\r\n";
    }
    EXPECT_TRUE(std::regex_match(read(results()), std::regex(expected))) << c.what << "\n" << read(results());
  }
}

}  // namespace
