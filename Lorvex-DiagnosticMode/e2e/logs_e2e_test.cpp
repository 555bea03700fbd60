// The launcher's two logs when a user starts it twice: every trace line and
// every header of the diagnostic log is one write, and a trace line lands at
// the trace log's end whatever another launcher did to the file meanwhile.
// The writes are counted in the launcher's test build (hooked_launcher.cpp),
// which reports each write its own code makes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "expectations.h"
#include "installation.h"
#include "message_boxes.h"
#include "test_program.h"

namespace e2e {
namespace {

// The trace's lines up to "execute command", the last before the
// information message, and the lines after it.
struct TraceHalves {
  std::vector<std::string> beforeBox;
  std::vector<std::string> afterBox;
};

TraceHalves traceHalves(const std::string& trace) {
  TraceHalves halves;
  bool boxShown = false;
  for (const std::string& line : splitLines(trace)) {
    (boxShown ? halves.afterBox : halves.beforeBox).push_back(line);
    boxShown = boxShown || line == "execute command\r\n";
  }
  return halves;
}

// The trace of a launcher started with "-c <name>" that runs its Java
// runtime.
std::string traceOfNamedRun(const Installation& installation, const std::string& name) {
  TraceParts parts;
  parts.scan = {"load another property file", "extract property", name};
  parts.propertyFile = name;
  return launchTrace(installation, parts);
}

class LauncherLogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetErrorMode(SEM_NOGPFAULTERRORBOX); }
};

// One write per trace line, with its line end, however long the line; one
// write for the header. A name of 9,000 bytes is one line too.
TEST_F(LauncherLogs, WritesEachTraceLineAndTheHeaderInOneWrite) {
  const std::string longName(9000, 'n');
  const struct {
    std::string arguments;
    bool starts;
  } cases[] = {{"-c other.properties", true}, {"-c " + longName, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.substr(0, 40));
    Installation installation("writes");
    equipHooked(installation, "");
    installation.write("other.properties", "-Dfrom=other");

    RunResult run = installation.runLauncher(c.arguments, hookReport(installation));

    const HookReport report = readHookReport(installation);
    const std::string trace = installation.read(kTraceLog);
    if (c.starts) {
      EXPECT_EQ(run.exitCode, 0u);
      EXPECT_TRUE(sameBytes(trace, launchTrace(installation, otherFileParts())));
      ASSERT_EQ(report.diagnostic.size(), 1u) << "writes of the header";
      EXPECT_TRUE(sameBytes(report.diagnostic[0],
                            header(commandLine(installation, "-Dfrom=other "))));
    } else {
      EXPECT_EQ(run.exitCode, kFailed);
      EXPECT_EQ(splitLines(trace).size(), 9u);
      EXPECT_TRUE(report.diagnostic.empty());
    }
    EXPECT_EQ(report.trace, splitLines(trace)) << "each write one whole line";
  }
}

// A header whose one buffer can't be had is written as the text, the
// command line and the line end, rather than lost. Memory is refused from
// the line before the header on: the run then ends as a runtime that can't
// be started, with every trace line and the header whole.
TEST_F(LauncherLogs, WritesTheHeaderInThreeWritesWhenItsBufferCannotBeHad) {
  Installation installation("header memory");
  equipHooked(installation, "-jar client.jar");

  RunResult run = installation.runLauncher(
      "", hookReport(installation, {{"LORVEX_HOOK_REFUSE_MEMORY_AFTER", "file created!"}}));

  EXPECT_EQ(run.exitCode, 0u);
  expectBoxes(run, {kInformationBox, kCannotStartBox});
  TraceParts parts;
  parts.started = false;
  EXPECT_TRUE(sameBytes(installation.read(kTraceLog), launchTrace(installation, parts)));
  const std::string command = commandLine(installation, "-jar client.jar ");
  EXPECT_TRUE(sameBytes(installation.diagnosticLog(run), header(command)));
  EXPECT_EQ(readHookReport(installation).diagnostic,
            (std::vector<std::string>{"\r\n----------\r\n", command, "\r\n"}));
}

// A user starts the launcher, and starts it again while its information
// message is still open. The second one creates the trace log anew,
// emptying it; the first one's later lines then follow at the file's end,
// between the second one's, and no byte of the second one's is lost. The
// first run's name is the longer, so that its own file position would lie
// beyond the emptied file's end (a gap of NUL bytes).
TEST_F(LauncherLogs, ASecondLauncherEmptiesTheTraceAndTheFirstGoesOnAtItsEnd) {
  Installation installation("twice");
  installation.copyLauncher();
  installation.copyJava();
  const std::string names[2] = {"the-first-and-longer-name.properties", "b.properties"};
  for (const std::string& name : names) installation.write(name, "-Dfrom=" + name);

  Started first = installation.startLauncher("-c " + names[0]);
  ASSERT_TRUE(message_boxes::waitForBox(first.process, 30000));
  Started second = installation.startLauncher("-c " + names[1]);
  ASSERT_TRUE(message_boxes::waitForBox(second.process, 30000));
  RunResult runs[2];
  runs[0] = finish(first);
  runs[1] = finish(second);

  for (const RunResult& run : runs) {
    EXPECT_EQ(run.exitCode, 0u);
    expectBoxes(run, {kInformationBox});
  }
  const TraceHalves halves[2] = {traceHalves(traceOfNamedRun(installation, names[0])),
                                 traceHalves(traceOfNamedRun(installation, names[1]))};
  std::string expected;
  for (const auto* part : {&halves[1].beforeBox, &halves[0].afterBox, &halves[1].afterBox})
    for (const std::string& line : *part) expected += line;
  EXPECT_TRUE(sameBytes(installation.read(kTraceLog), expected));
}

// While the launcher runs, another program may open the trace log to write,
// but not to read.
TEST_F(LauncherLogs, TheTraceMayBeWrittenButNotReadWhileTheLauncherRuns) {
  Installation installation("sharing");
  equip(installation, "");
  const std::string id = std::to_string(GetCurrentProcessId());
  const std::string startedName = "lorvex-e2e-sharing-started-" + id;
  const std::string goName = "lorvex-e2e-sharing-go-" + id;
  HANDLE started = CreateSemaphoreA(nullptr, 0, 1, startedName.c_str());
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, goName.c_str());
  ASSERT_TRUE(started && go);

  Started launcher = installation.startLauncher(
      "", {{"LORVEX_STANDIN_STARTED", startedName}, {"LORVEX_STANDIN_GO", goName}});
  DWORD readError = 0;
  bool readable = true, writable = false;
  std::thread probe([&] {
    // The Java runtime waits for the go: the launcher waits for it.
    if (WaitForSingleObject(started, 30000) != WAIT_OBJECT_0) return;
    const std::string trace = installation.path(kTraceLog);
    HANDLE reader = CreateFileA(trace.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    readError = GetLastError();
    readable = reader != INVALID_HANDLE_VALUE;
    if (readable) CloseHandle(reader);
    HANDLE writer = CreateFileA(trace.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    writable = writer != INVALID_HANDLE_VALUE;
    if (writable) CloseHandle(writer);
    SetEvent(go);
  });
  RunResult run = finish(launcher);
  probe.join();
  CloseHandle(started);
  CloseHandle(go);

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_FALSE(readable);
  EXPECT_EQ(readError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(writable);
}

// What the trace log relies on from the system, shown where the test runs
// (the kit proves it on Windows): a write handle created with CREATE_ALWAYS
// empties a file that another such handle holds open, and a write given the
// offset 0xFFFFFFFF:0xFFFFFFFF lands at the file's current end, whatever the
// other handle did, where a plain write would land at the handle's own
// position beyond the end.
TEST(TraceLogSystem, AWriteAtTheEndFollowsWhatAnotherHandleDid) {
  Installation installation("system");
  const std::string path = installation.path("trace.log");
  auto create = [&] {
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  auto write = [](HANDLE file, const std::string& bytes, bool atTheEnd) {
    OVERLAPPED end = {};
    end.Offset = end.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                          atTheEnd ? &end : nullptr));
    EXPECT_EQ(written, bytes.size());
  };
  for (const bool atTheEnd : {true, false}) {
    SCOPED_TRACE(atTheEnd ? "written at the end" : "written at the handle's position");
    const std::string before = "the first run's line\r\n", b = "b\r\n", after = "first\r\n",
                      c = "c\r\n";
    HANDLE first = create();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    write(first, before, atTheEnd);
    HANDLE second = create();
    ASSERT_NE(second, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    write(second, b, atTheEnd);
    write(first, after, atTheEnd);
    write(second, c, atTheEnd);
    CloseHandle(first);
    CloseHandle(second);
    const std::string expected =
        atTheEnd ? b + after + c : b + c + std::string(before.size() - b.size() - c.size(), '\0') + after;
    EXPECT_TRUE(sameBytes(installation.read("trace.log"), expected));
  }
}

// Several launchers started at the same moment in a fresh installation,
// each with a property file of another name, so that their trace lines
// differ. Each trace line must be whole in the trace log, the lines of the
// launcher that created the file last all there and in order from its
// first; the other launchers' lines written after that may stand between
// them. In the day's diagnostic log every header and every line of the Java
// runtimes must be whole, in each program's order: the first runtime writes
// without pause while the other launchers write their headers.
//
// Wine does not make the writes of two processes at the same moment
// atomic, so there the launchers' test build and the stand-ins take one
// mutex around each write (and each file creation): the writes interleave
// as they come, but never meet. On Windows the shipped launcher runs as it
// is, and the stand-ins write freely.

const int kAtOnce = 3;

// LORVEX_E2E_AT_ONCE_ROUNDS, 10 when unset.
int atOnceRounds() {
  const char* text = std::getenv("LORVEX_E2E_AT_ONCE_ROUNDS");
  const int rounds = text != nullptr ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 10;
}

std::string shownLog(const std::string& log) {
  return ::testing::PrintToString(log.substr(0, 1500)) + (log.size() > 1500 ? "..." : "");
}

// Whether the trace log is the lines of one launcher, from its first line,
// and the later lines of the others.
bool traceIsWhole(const std::string& trace, const std::vector<std::vector<std::string>>& runs) {
  for (size_t last = 0; last < runs.size(); ++last) {
    std::vector<bool> mayLack(runs.size(), true);
    mayLack[last] = false;
    if (isInterleaving(trace, runs, mayLack)) return true;
  }
  return false;
}

// The lines "<tag> more N" that a stand-in wrote until it was stopped, as
// many as the log holds.
std::vector<std::string> moreLines(const std::string& log, const std::string& tag) {
  std::vector<std::string> more;
  for (const std::string& line : splitLines(log))
    if (line.compare(0, tag.size() + 6, tag + " more ") == 0)
      more.push_back(tag + " more " + std::to_string(more.size() + 1) + "\r\n");
  return more;
}

const char kNotStarted[] = "the test could not start a launcher";
const char kBrokenTrace[] = "the trace log is not whole lines of the runs";
const char kBrokenRecords[] = "the day's log is not the launchers' and runtimes' whole writes";

// What went wrong in one round, "" when nothing did.
std::string atOnceRound(int round, bool serialised) {
  Installation installation("at-once");
  if (serialised) {
    installation.copyBuilt(LORVEX_HOOKED_EXE, "Lorvex.exe");
  } else {
    installation.copyLauncher();
  }
  installation.copyJava();
  const std::string tags[kAtOnce] = {"a", "b", "c"};
  const std::string names[kAtOnce] = {"a.properties", "bb-longer.properties",
                                      "ccc-the-longest-of-the-three.properties"};
  for (int i = 0; i < kAtOnce; ++i) installation.write(names[i], "-Drun=" + tags[i]);
  const std::string id = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(round);
  const std::string startedName = "lorvex-e2e-at-once-started-" + id;
  const std::string untilName = "lorvex-e2e-at-once-until-" + id;
  const std::string mutexName = "lorvex-e2e-at-once-mutex-" + id;
  HANDLE started = CreateSemaphoreA(nullptr, 0, kAtOnce, startedName.c_str());
  HANDLE until = CreateEventA(nullptr, TRUE, FALSE, untilName.c_str());
  if (!started || !until) return "cannot create the events";
  const int kBurst = 300;

  Started launchers[kAtOnce];
  for (int i = 0; i < kAtOnce; ++i) {
    Environment environment = {{"LORVEX_STANDIN_STARTED", startedName},
                               {"LORVEX_STANDIN_TAG", tags[i]}};
    if (i == 0) {
      environment.push_back({"LORVEX_STANDIN_UNTIL", untilName});
    } else {
      environment.push_back({"LORVEX_STANDIN_BURST", std::to_string(kBurst)});
    }
    if (serialised) {
      environment.push_back({"LORVEX_HOOK_FILE_MUTEX", mutexName});
      environment.push_back({"LORVEX_STANDIN_WRITE_MUTEX", mutexName});
    }
    launchers[i] = tryStart("\"" + installation.path("Lorvex.exe") + "\" -c " + names[i],
                            installation.dir(), environment, CREATE_SUSPENDED);
  }
  // A launcher the test could not start ran no code of its own: the round
  // ends here, with the others, which have not run either.
  std::string notStarted;
  for (int i = 0; i < kAtOnce; ++i)
    if (launchers[i].startError != 0)
      notStarted += std::string(kNotStarted) + " " + tags[i] + ": error " +
                    std::to_string(launchers[i].startError) + "\n";
  if (!notStarted.empty()) {
    for (Started& launcher : launchers) {
      if (launcher.process == nullptr) continue;
      TerminateProcess(launcher.process, 1);
      WaitForSingleObject(launcher.process, 10000);
      CloseHandle(launcher.thread);
      CloseHandle(launcher.process);
    }
    CloseHandle(started);
    CloseHandle(until);
    return notStarted;
  }
  for (Started& launcher : launchers) resume(launcher);

  // All have traced their first lines at once and wait at the information
  // message. The first goes on, and once its Java runtime writes, the
  // others write their headers; it stops when all runtimes have started.
  std::string fault;
  for (int i = 0; i < kAtOnce; ++i)
    if (!message_boxes::waitForBox(launchers[i].process, 60000))
      fault += "launcher " + tags[i] + " showed no box\n";
  RunResult runs[kAtOnce];
  std::vector<std::thread> drivers;
  drivers.emplace_back([&] { runs[0] = finish(launchers[0]); });
  int javaStarted = WaitForSingleObject(started, 30000) == WAIT_OBJECT_0 ? 1 : 0;
  for (int i = 1; i < kAtOnce; ++i) drivers.emplace_back([&, i] { runs[i] = finish(launchers[i]); });
  while (javaStarted < kAtOnce && WaitForSingleObject(started, 30000) == WAIT_OBJECT_0)
    ++javaStarted;
  SetEvent(until);
  for (std::thread& driver : drivers) driver.join();
  CloseHandle(started);
  CloseHandle(until);

  if (javaStarted != kAtOnce)
    fault += std::to_string(kAtOnce - javaStarted) + " Java runtimes did not start\n";
  std::vector<std::vector<std::string>> traces, records;
  const std::string log = installation.diagnosticLog(runs[0]);
  for (int i = 0; i < kAtOnce; ++i) {
    const std::string who = "launcher " + tags[i] + ": ";
    if (!runs[i].ended || runs[i].exitCode != 0)
      fault += who + "exit code " + std::to_string(runs[i].exitCode) + "\n";
    if (runs[i].boxes.size() != 1 || runs[i].boxes[0].wideText != kInformationBox.wideText)
      fault += who + std::to_string(runs[i].boxes.size()) + " boxes, the first \"" +
               (runs[i].boxes.empty() ? std::string() : runs[i].boxes[0].text) + "\"\n";
    traces.push_back(splitLines(traceOfNamedRun(installation, names[i])));
    const std::string command = commandLine(installation, "-Drun=" + tags[i] + " ");
    std::vector<std::string> record = appendedPieces(
        command, standInReport(command, {installation.path("java\\bin\\java.exe"),
                                         "-Drun=" + tags[i]}));
    for (int n = 1; i > 0 && n <= kBurst; ++n)
      record.push_back(tags[i] + " line " + std::to_string(n) + " of " + std::to_string(kBurst) +
                       "\r\n");
    if (i == 0) {
      const std::vector<std::string> more = moreLines(log, tags[0]);
      record.insert(record.end(), more.begin(), more.end());
    }
    records.push_back(record);
  }
  const std::string trace = installation.read(kTraceLog);
  if (!traceIsWhole(trace, traces))
    fault += kBrokenTrace + (":\n" + shownLog(trace)) + "\n";
  if (runs[0].dateBefore != runs[kAtOnce - 1].dateAfter) return fault;  // crossed midnight
  if (!isInterleaving(log, records))
    fault += kBrokenRecords + (":\n" + shownLog(log)) + "\n";
  return fault;
}

class LaunchersAtOnce : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetErrorMode(SEM_NOGPFAULTERRORBOX); }
};

// LORVEX_E2E_AT_ONCE_WRITES=free runs the shipped launcher with free
// writes under Wine too, to see what Wine's appends do.
TEST_F(LaunchersAtOnce, KeepEveryTraceLineAndEveryRecordWhole) {
  const char* writes = std::getenv("LORVEX_E2E_AT_ONCE_WRITES");
  const bool serialised = test_program::runningUnderWine() &&
                          !(writes != nullptr && std::string(writes) == "free");
  const int rounds = atOnceRounds();
  int faulty = 0, brokenTraces = 0, brokenRecords = 0;
  const ULONGLONG begin = GetTickCount64();
  int redone = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::string fault = atOnceRound(round, serialised);
    if (fault.empty()) continue;
    // Under load Wine now and then fails to set up a new process
    // (CreateProcess gives error 1359). Nothing of the launchers ran in such
    // a round: it is run again, at most twice per test, and said so. On
    // Windows a failed start is a failure like any other.
    if (fault.compare(0, sizeof kNotStarted - 1, kNotStarted) == 0 && test_program::runningUnderWine() &&
        redone < 2) {
      std::printf("round %d run again: %s", round, fault.c_str());
      ++redone;
      --round;
      continue;
    }
    brokenTraces += fault.find(kBrokenTrace) != std::string::npos;
    brokenRecords += fault.find(kBrokenRecords) != std::string::npos;
    if (++faulty <= 3) ADD_FAILURE() << "round " << round << ":\n" << fault;
  }
  const double seconds = (GetTickCount64() - begin) / 1000.0;
  std::printf("%d of %d rounds faulty (%s): %d with a broken trace log, %d with a broken day's "
              "log; %.1f s, %.2f s per round\n",
              faulty, rounds, serialised ? "writes serialised, Wine" : "writes free",
              brokenTraces, brokenRecords, seconds, seconds / rounds);
  EXPECT_EQ(faulty, 0);
}

}  // namespace
}  // namespace e2e
