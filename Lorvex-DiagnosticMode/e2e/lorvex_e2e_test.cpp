// End-to-end tests of the launcher: the built program runs in a temporary
// installation with a stand-in Java runtime, every box it shows is recorded
// and pressed, and its exit code, trace log and diagnostic log are checked
// byte for byte.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <thread>

#include "expectations.h"
#include "installation.h"
#include "test_program.h"

namespace e2e {
namespace {

class Launcher : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetErrorMode(SEM_NOGPFAULTERRORBOX); }
};

TEST_F(Launcher, StartsJavaWithThePropertyWordsAndLogsItsOutput) {
  // A fresh installation: the directories are made silently before the trace
  // log opens, so the traced second preparation finds both.
  Installation installation("normal");
  equip(installation, "-Xmx256m\r\n  -jar\tclient.jar\r\n");

  RunResult run = installation.runLauncher("");

  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0u);
  expectBoxes(run, {kInformationBox});
  EXPECT_TRUE(sameBytes(installation.read(kTraceLog), launchTrace(installation, {})));
  std::string command = commandLine(installation, "-Xmx256m -jar client.jar  ");
  EXPECT_TRUE(
      sameBytes(installation.diagnosticLog(run),
                header(command) + standInReport(command, {installation.path("java\\bin\\java.exe"),
                                                          "-Xmx256m", "-jar", "client.jar"})));
}

TEST_F(Launcher, AppendsASecondRunToTheDayLogAndRewritesTheTrace) {
  Installation installation("second");
  equip(installation, "first");
  installation.write("other.properties", "second");

  RunResult first = installation.runLauncher("");
  RunResult second = installation.runLauncher("-c other.properties");

  if (first.dateBefore != second.dateAfter) GTEST_SKIP() << "the runs crossed midnight";
  std::string java = installation.path("java\\bin\\java.exe");
  std::string firstCommand = commandLine(installation, "first ");
  std::string secondCommand = commandLine(installation, "second ");
  EXPECT_TRUE(sameBytes(installation.diagnosticLog(second),
                        header(firstCommand) + standInReport(firstCommand, {java, "first"}) +
                            header(secondCommand) +
                            standInReport(secondCommand, {java, "second"})));
  EXPECT_TRUE(sameBytes(installation.read(kTraceLog), launchTrace(installation, otherFileParts())));
}

TEST_F(Launcher, WaitsForTheJavaRuntimeToEnd) {
  Installation installation("wait");
  equip(installation, "");

  // The stand-in reports only after its sleep: its lines are in the log
  // when the launcher has ended only if the launcher waited for it.
  RunResult run = installation.runLauncher("", {{"LORVEX_STANDIN_SLEEP_MS", "1500"}});

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_GE(run.elapsedMs, 1500u);
  std::string command = commandLine(installation, " ");
  EXPECT_TRUE(sameBytes(
      installation.diagnosticLog(run),
      header(command) + standInReport(command, {installation.path("java\\bin\\java.exe")})));
}

TEST_F(Launcher, EndsWithZeroWhateverTheJavaRuntimeReturns) {
  Installation installation("exitcode");
  equip(installation, "");

  RunResult run = installation.runLauncher("", {{"LORVEX_STANDIN_EXIT", "3"}});

  EXPECT_EQ(run.exitCode, 0u);
  expectBoxes(run, {kInformationBox});
}

// The option -c and the name of another property file, as the user types
// them after the program's name.
TEST_F(Launcher, ReadsThePropertyFileNamedAfterTheOption) {
  const std::vector<std::string> withName = otherFileParts().scan;
  struct Case {
    std::string arguments;
    std::vector<std::string> scan;
  } cases[] = {
      {"-c other.properties", withName},
      {"-cother.properties", withName},
      {"-x -c other.properties", withName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Installation installation("option");
    equip(installation, "default");
    installation.write("other.properties", "-Dfrom=other");

    RunResult run = installation.runLauncher(c.arguments);

    EXPECT_EQ(run.exitCode, 0u);
    expectBoxes(run, {kInformationBox});
    TraceParts parts;
    parts.scan = c.scan;
    parts.propertyFile = "other.properties";
    EXPECT_TRUE(sameBytes(installation.read(kTraceLog), launchTrace(installation, parts)));
    std::string command = commandLine(installation, "-Dfrom=other ");
    EXPECT_TRUE(sameBytes(
        installation.diagnosticLog(run),
        header(command) +
            standInReport(command, {installation.path("java\\bin\\java.exe"), "-Dfrom=other"})));
  }
}

TEST_F(Launcher, EndsWithMinusOneWhenThePropertyFileIsMissing) {
  struct Case {
    std::string arguments;
    std::vector<std::string> scan;
    std::string name;  // the name the launcher looks for
  } cases[] = {
      {"", {}, kPropertyFile},
      {"-c missing.properties",
       {"load another property file", "extract property", "missing.properties"},
       "missing.properties"},
      // -c alone names no file: the working directory itself can't be read.
      {"-c", {"load another property file"}, ""},
      // Names of devices open no file: they are not read (a serial port
      // could keep the launcher waiting for good).
      {"-c COM1", {"load another property file", "extract property", "COM1"}, "COM1"},
      {"-c NUL", {"load another property file", "extract property", "NUL"}, "NUL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Installation installation("missing");
    installation.copyLauncher();
    installation.copyJava();

    RunResult run = installation.runLauncher(c.arguments);

    EXPECT_EQ(run.exitCode, kFailed);
    expectBoxes(run, {missingFileBox(c.name)});
    std::vector<std::string> trace = {"Starting ...", "check for params"};
    trace.insert(trace.end(), c.scan.begin(), c.scan.end());
    for (std::string line :
         {std::string("try to load the properties"), std::string("load property file"), c.name,
          missingFileBox(c.name).text})
      trace.push_back(line);
    EXPECT_TRUE(sameBytes(installation.read(kTraceLog), lines(trace)));
    // Nothing was started: no diagnostic log exists.
    EXPECT_FALSE(installation.exists(std::string(kLogDir) + "\\diagnostic.log." + run.dateBefore));
  }
}

TEST_F(Launcher, ReportsAJavaRuntimeThatCannotStart) {
  Installation installation("nojava");
  installation.copyLauncher();
  installation.write(kPropertyFile, "-jar client.jar");

  RunResult run = installation.runLauncher("");

  EXPECT_EQ(run.exitCode, 0u);
  expectBoxes(run, {kInformationBox, kCannotStartBox});
  TraceParts parts;
  parts.started = false;
  EXPECT_TRUE(sameBytes(installation.read(kTraceLog), launchTrace(installation, parts)));
  EXPECT_TRUE(sameBytes(installation.diagnosticLog(run),
                        header(commandLine(installation, "-jar client.jar "))));
}

TEST_F(Launcher, ShowsBothDirectoryFailuresInEachPassWhenAFileBlocksTheTree) {
  Installation installation("blocked");
  equip(installation, "");
  installation.write("Zantiq-Portable", "a file, not a directory");

  RunResult run = installation.runLauncher("");

  EXPECT_EQ(run.exitCode, 0u);
  Box outer = directoryBox(installation.path("Zantiq-Portable"));
  Box inner = directoryBox(installation.path("Zantiq-Portable\\zantiq"));
  expectBoxes(run, {outer, inner, kInformationBox, outer, inner});
  EXPECT_FALSE(installation.exists(kTraceLog));
  EXPECT_FALSE(installation.exists(std::string(kLogDir) + "\\diagnostic.log." + run.dateBefore));
}

TEST_F(Launcher, QuotesTheJavaPathOfAnInstallationWithABlank) {
  Installation installation("with blank");
  ASSERT_NE(installation.dir().find(' '), std::string::npos);
  equip(installation, "-Dname=\"a b\" -jar client.jar");

  RunResult run = installation.runLauncher("");

  EXPECT_EQ(run.exitCode, 0u);
  expectBoxes(run, {kInformationBox});
  std::string java = installation.path("java\\bin\\java.exe");
  std::string command = "\"" + java + "\" -Dname=\"a b\" -jar client.jar ";
  EXPECT_TRUE(sameBytes(
      installation.diagnosticLog(run),
      header(command) + standInReport(command, {java, "-Dname=a b", "-jar", "client.jar"})));
  EXPECT_TRUE(sameBytes(installation.read(kTraceLog), launchTrace(installation, {})));
}

TEST_F(Launcher, FindsTheOptionAfterAProgramNameWithHighBytes) {
  // The start-up code of the runtime cuts the program's name at a byte of
  // 0x80 or above; the launcher must skip the whole name all the same.
  Installation installation("highbyte");
  installation.copyLauncher("Lorvex\xE4.exe");
  installation.copyJava();
  installation.write(kPropertyFile, "default");
  installation.write("other.properties", "other");

  RunResult run = installation.runLauncher("-c other.properties", {}, "Lorvex\xE4.exe");

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(sameBytes(installation.read(kTraceLog), launchTrace(installation, otherFileParts())));
}

TEST_F(Launcher, TracesADiagnosticLogThatCannotBeCreatedAndGoesOn) {
  Installation installation("nolog");
  equip(installation, "");
  std::string date = todaySuffix();
  // A directory in the place of today's log: the launcher can't open it.
  installation.makeDirectory(std::string(kLogDir) + "\\diagnostic.log." + date);

  RunResult run = installation.runLauncher("");

  if (run.dateAfter != date) GTEST_SKIP() << "the run crossed midnight";
  EXPECT_EQ(run.exitCode, 0u);
  expectBoxes(run, {kInformationBox});
  TraceParts parts;
  parts.created = "could not create file";
  EXPECT_TRUE(sameBytes(installation.read(kTraceLog), launchTrace(installation, parts)));
}

TEST_F(Launcher, TakesANulInThePropertyFileAsASeparator) {
  Installation installation("nul");
  equip(installation, std::string("a\0b", 3));

  RunResult run = installation.runLauncher("");

  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0u);
  std::string command = commandLine(installation, "a b ");
  EXPECT_TRUE(
      sameBytes(installation.diagnosticLog(run),
                header(command) +
                    standInReport(command, {installation.path("java\\bin\\java.exe"), "a", "b"})));
}

TEST_F(Launcher, PassesLongWordsAndLongArgumentTextsWhole) {
  Installation installation("long");
  installation.copyLauncher();
  installation.copyJava();
  // One word far beyond 104 bytes, and a text far beyond 8048 bytes.
  std::vector<std::string> words = {"-Dlong=" + std::string(300, 'w')};
  for (int i = 0; i < 90; ++i)
    words.push_back("-Dword" + std::to_string(i) + "=" + std::string(100, 'x'));
  std::string text;
  for (const std::string& word : words) text += word + " ";
  ASSERT_GT(text.size(), 9000u);
  installation.write(kPropertyFile, text);

  RunResult run = installation.runLauncher("");

  EXPECT_EQ(run.exitCode, 0u);
  expectBoxes(run, {kInformationBox});
  // The file ends in a separator: the empty last word adds one more blank.
  std::string command = commandLine(installation, text + " ");
  std::vector<std::string> argv = {installation.path("java\\bin\\java.exe")};
  argv.insert(argv.end(), words.begin(), words.end());
  EXPECT_TRUE(
      sameBytes(installation.diagnosticLog(run), header(command) + standInReport(command, argv)));
}

TEST_F(Launcher, NamesAVeryLongMissingPropertyFileWhole) {
  Installation installation("longname");
  installation.copyLauncher();
  std::string name(9000, 'n');

  RunResult run = installation.runLauncher("-c " + name);

  EXPECT_EQ(run.exitCode, kFailed);
  expectBoxes(run, {missingFileBox(name)});
  EXPECT_TRUE(sameBytes(installation.read(kTraceLog),
                        lines({"Starting ...", "check for params", "load another property file",
                               "extract property", name, "try to load the properties",
                               "load property file", name, missingFileBox(name).text})));
}

// The longest command line the system starts: 32,767 characters with the
// terminator.
const size_t kMaxCommandLine = 32766;

// An argument text of exactly `size` bytes as the launcher makes it from a
// file of words of up to 100 bytes, each followed by one blank; the file is
// the text without its last blank.
std::string argumentTextOfSize(size_t size) {
  std::string text;
  while (size - text.size() > 201) text += std::string(99, 'f') + " ";
  const size_t rest = size - text.size();
  text += std::string(rest / 2 - 1, 'g') + " " + std::string(rest - rest / 2 - 1, 'h') + " ";
  return text;
}

// The record of a command line too long to start: its beginning, cut and
// marked, and nothing after it, since no Java runtime ran.
std::string cutRecord(const std::string& commandLine) {
  return header(commandLine.substr(0, kMaxCommandLine) + " ...");
}

// The launcher keeps the system's limit itself: a command line of 32,766
// characters starts, one of 32,767 never reaches the system and ends as a
// runtime that can't be started.
TEST_F(Launcher, StartsCommandLinesUpToTheSystemLimitAndRefusesLongerOnes) {
  for (const size_t length : {kMaxCommandLine, kMaxCommandLine + 1}) {
    SCOPED_TRACE(length);
    Installation installation("limit");
    installation.copyLauncher();
    installation.copyJava();
    const std::string prefix = commandLine(installation, "");
    const std::string text = argumentTextOfSize(length - prefix.size());
    installation.write(kPropertyFile, text.substr(0, text.size() - 1));
    const std::string command = commandLine(installation, text);
    ASSERT_EQ(command.size(), length);

    RunResult run = installation.runLauncher("");

    EXPECT_EQ(run.exitCode, 0u);
    TraceParts parts;
    parts.started = length <= kMaxCommandLine;
    EXPECT_TRUE(sameBytes(installation.read(kTraceLog), launchTrace(installation, parts)));
    if (parts.started) {
      expectBoxes(run, {kInformationBox});
      std::vector<std::string> argv = {installation.path("java\\bin\\java.exe")};
      for (size_t at = 0; at < text.size(); at = text.find(' ', at) + 1)
        argv.push_back(text.substr(at, text.find(' ', at) - at));
      EXPECT_TRUE(sameBytes(installation.diagnosticLog(run),
                            header(command) + standInReport(command, argv)));
    } else {
      expectBoxes(run, {kInformationBox, kCannotStartBox});
      EXPECT_TRUE(sameBytes(installation.diagnosticLog(run), cutRecord(command)));
    }
  }
}

// The limit the launcher keeps is the system's own: Windows starts a command
// line of 32,766 characters and refuses one of 32,767 or more. Wine refuses
// those below 64 Ki characters too, but starts longer ones cut to their
// length modulo 64 Ki, which is why the launcher refuses them itself; there
// the last case is only reported.
TEST_F(Launcher, TheSystemRefusesCommandLinesOverItsLimit) {
  Installation installation("system limit");
  installation.copyJava();
  const std::string java = "\"" + installation.path("java\\bin\\java.exe") + "\" ";
  const bool underWine = test_program::runningUnderWine();
  const struct {
    size_t length;
    bool starts;
    bool sameUnderWine;
  } cases[] = {{kMaxCommandLine, true, true},
               {kMaxCommandLine + 1, false, true},
               {40000, false, true},
               {70000, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<char> command(java.begin(), java.end());
    command.resize(c.length, 'x');
    command.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        installation.dir().c_str(), &startup, &process) != FALSE;
    const DWORD error = GetLastError();
    if (started) {
      WaitForSingleObject(process.hProcess, 30000);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
    if (c.sameUnderWine || !underWine) {
      EXPECT_EQ(started, c.starts) << "error " << error;
    } else {
      std::printf("Wine %s a command line of %zu characters\n", started ? "started" : "refused",
                  c.length);
    }
  }
}

// Writes `size` bytes of the 8-byte word "-Dkey=v " and its blank, in large
// pieces: the quickest way a test has to a file of that size.
void writeWords(const Installation& installation, const std::string& relative,
                unsigned long long size) {
  std::string piece;
  while (piece.size() < (4u << 20)) piece += "-Dkey=v ";
  HANDLE file = CreateFileA(installation.path(relative).c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  for (unsigned long long done = 0; done < size;) {
    DWORD count = static_cast<DWORD>(std::min<unsigned long long>(piece.size(), size - done));
    DWORD written = 0;
    if (!WriteFile(file, piece.data(), count, &written, nullptr) || written != count) {
      ADD_FAILURE() << "cannot write the property file: error " << GetLastError();
      break;
    }
    done += written;
  }
  CloseHandle(file);
}

// The highest private memory the process had at any sample. On Windows the
// peak counter is the true peak; Wine reports its current private memory
// there, so the samples taken through the run stand in for it.
struct MemorySamples {
  SIZE_T peakPrivate = 0;
  SIZE_T peakWorkingSet = 0;
  int samples = 0;
  void sample(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
      return;
    peakPrivate = std::max({peakPrivate, counters.PeakPagefileUsage, counters.PrivateUsage});
    peakWorkingSet = std::max(peakWorkingSet, counters.PeakWorkingSetSize);
    ++samples;
  }
};

// A property file far too large for any command line (a generated file
// gone wrong, or -c pointed at a large file by mistake): the launcher reads
// only as much as a command line could carry, in bounded memory, and ends as
// for a runtime that can't be started, with the cut command line on record.
TEST_F(Launcher, RefusesAPropertyFileTooLargeForAnyCommandLineInBoundedMemory) {
  const unsigned long long kMiB = 1 << 20;
  for (const unsigned long long size : {70 * 1024ull, 1024 * kMiB}) {
    SCOPED_TRACE(size);
    Installation installation("large");
    installation.copyLauncher();
    installation.copyJava();
    writeWords(installation, kPropertyFile, size);
    ASSERT_EQ(installation.size(kPropertyFile), static_cast<long long>(size));

    Started started = installation.startLauncher("");
    MemorySamples memory;
    RunResult run = finish(started, 120000, [&] { memory.sample(started.process); });

    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    expectBoxes(run, {kInformationBox, kCannotStartBox});
    TraceParts parts;
    parts.started = false;
    EXPECT_TRUE(sameBytes(installation.read(kTraceLog), launchTrace(installation, parts)));
    std::string words;
    while (words.size() < 2 * kMaxCommandLine) words += "-Dkey=v ";
    EXPECT_TRUE(sameBytes(installation.diagnosticLog(run),
                          cutRecord(commandLine(installation, words))));
    ASSERT_GT(memory.samples, 0);
    EXPECT_LT(memory.peakPrivate, 64 * kMiB);
    std::printf("%llu-byte property file: refused after %llu ms (both boxes pressed), "
                "peak private %.1f MiB, peak working set %.1f MiB, %d samples\n",
                size, run.elapsedMs, memory.peakPrivate / double(kMiB),
                memory.peakWorkingSet / double(kMiB), memory.samples);
  }
}

// Two launchers on the same day share one diagnostic log. Both open it
// before either Java runtime writes; then both stand-ins write their bursts
// at the same moment. On Windows every write through the append-only handle
// lands whole at the file's end: nothing is lost, whatever the order. Wine
// does not make two processes' appends atomic when they meet at the very
// same moment, so there the stand-ins take turns (a mutex around their
// bursts) and only the launchers' part is shown.
TEST_F(Launcher, LosesNoLineWhenTwoLaunchersShareTheDayLog) {
  const bool serialised = test_program::runningUnderWine();
  Installation installation("shared");
  installation.copyLauncher();
  installation.copyJava();
  installation.write("a.properties", "-Drun=a");
  installation.write("b.properties", "-Drun=b");
  std::string id = std::to_string(GetCurrentProcessId());
  std::string startedName = "lorvex-e2e-started-" + id, goName = "lorvex-e2e-go-" + id;
  HANDLE started = CreateSemaphoreA(nullptr, 0, 2, startedName.c_str());
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, goName.c_str());
  ASSERT_TRUE(started && go);
  const int kBurst = 2000;
  auto environment = [&](const std::string& tag) {
    Environment variables = {{"LORVEX_STANDIN_STARTED", startedName},
                             {"LORVEX_STANDIN_GO", goName},
                             {"LORVEX_STANDIN_TAG", tag},
                             {"LORVEX_STANDIN_BURST", std::to_string(kBurst)}};
    if (serialised) variables.push_back({"LORVEX_STANDIN_MUTEX", "lorvex-e2e-mutex-" + id});
    return variables;
  };

  RunResult runs[2];
  std::thread first(
      [&] { runs[0] = finish(installation.startLauncher("-c a.properties", environment("a"))); });
  std::thread second(
      [&] { runs[1] = finish(installation.startLauncher("-c b.properties", environment("b"))); });
  // Both stand-ins running means both launchers have opened the log and
  // written their headers.
  bool bothStarted = WaitForSingleObject(started, 30000) == WAIT_OBJECT_0 &&
                     WaitForSingleObject(started, 30000) == WAIT_OBJECT_0;
  SetEvent(go);
  first.join();
  second.join();
  CloseHandle(started);
  CloseHandle(go);
  ASSERT_TRUE(bothStarted);
  if (runs[0].dateBefore != runs[1].dateAfter) GTEST_SKIP() << "the runs crossed midnight";

  std::string log = installation.diagnosticLog(runs[0]);
  std::string java = installation.path("java\\bin\\java.exe");
  std::string commands[2], headers[2], outputs[2];
  const char* tags[2] = {"a", "b"};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(runs[i].exitCode, 0u);
    expectBoxes(runs[i], {kInformationBox});
    commands[i] = commandLine(installation, std::string("-Drun=") + tags[i] + " ");
    headers[i] = header(commands[i]);
    outputs[i] = standInReport(commands[i], {java, std::string("-Drun=") + tags[i]});
    for (int n = 1; n <= kBurst; ++n)
      outputs[i] += std::string(tags[i]) + " line " + std::to_string(n) + " of " +
                    std::to_string(kBurst) + "\r\n";
  }
  if (!serialised) {
    EXPECT_TRUE(isInterleaving(log, {appendedPieces(commands[0], outputs[0]),
                                     appendedPieces(commands[1], outputs[1])}))
        << "log of " << log.size() << " bytes, expected " << headers[0].size() + headers[1].size() +
                                                                outputs[0].size() + outputs[1].size()
        << " in whole writes of both";
    return;
  }
  // The headers come in the order the launchers opened the log, the outputs
  // in the order the stand-ins took the mutex.
  std::vector<std::string> accepted;
  for (int h = 0; h < 2; ++h)
    for (int o = 0; o < 2; ++o)
      accepted.push_back(headers[h] + headers[1 - h] + outputs[o] + outputs[1 - o]);
  EXPECT_TRUE(std::find(accepted.begin(), accepted.end(), log) != accepted.end())
      << "log of " << log.size() << " bytes, expected " << accepted[0].size();
}

// The ANSI code page. Every box reads as written on any system, and the
// working directory must be one the code page can name. A program can't
// give the programs it starts another code page than its own, so each test
// asks GetACP which one this process has (and so the launchers it starts)
// and checks what must hold there. CTest runs them under Windows-1252 and
// again under 1251 and 1253 (Wine takes the code page from LC_ALL).

// Names in scripts that one code page holds and another lacks.
const wchar_t* const kNamesOfManyScripts[] = {
    L"\u0418\u043D\u0432\u0435\u0441\u0442",  // Cyrillic: 1251
    L"\u0141ukasz",  // L with stroke: 1250; 1252 would show it as a plain L
    L"\u0395\u03BB\u03BB\u03AC\u03B4\u03B1",  // Greek: 1253
    L"Gr\u00F6\u00DFe",                           // German: 1252, 1250
};

// Whether the ANSI code page holds the name exactly: it comes back from the
// round trip through the code page as it was, with no letter replaced by
// "?" or by a look-alike.
bool codePageHolds(const std::wstring& name) { return wideFrom(ansiFrom(name)) == name; }

std::vector<std::wstring> namesTheCodePage(bool holds) {
  std::vector<std::wstring> names;
  for (const wchar_t* name : kNamesOfManyScripts)
    if (codePageHolds(name) == holds) names.push_back(name);
  return names;
}

std::string shownName(const std::wstring& name) {
  std::string shown;
  for (wchar_t unit : name) {
    char hex[8];
    std::snprintf(hex, sizeof hex, unit < 0x80 ? "%c" : "\\u%04X", static_cast<unsigned>(unit));
    shown += hex;
  }
  return shown;
}

void copyWide(const std::wstring& from, const std::wstring& to) {
  EXPECT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE)) << "error " << GetLastError();
}

bool existsWide(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// An installation in the directory `name` below the test's own, laid out
// through the wide functions, since the code page may lack its letters:
// the launcher, the stand-in Java runtime and a property file. Returns the
// directory as Windows names it.
std::wstring layOutBelow(const Installation& installation, const std::wstring& name,
                         const std::string& properties) {
  installation.copyLauncher();
  installation.copyJava();
  const std::wstring dir = installation.widePath(name);
  for (const std::wstring& sub : {std::wstring(), std::wstring(L"\\java"), std::wstring(L"\\java\\bin")})
    EXPECT_TRUE(CreateDirectoryW((dir + sub).c_str(), nullptr)) << "error " << GetLastError();
  copyWide(installation.widePath(L"Lorvex.exe"), dir + L"\\Lorvex.exe");
  copyWide(installation.widePath(L"java\\bin\\java.exe"), dir + L"\\java\\bin\\java.exe");
  HANDLE file = CreateFileW((dir + L"\\portable.properties").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, properties.data(), static_cast<DWORD>(properties.size()), &written, nullptr);
  CloseHandle(file);
  return dir;
}

// The launcher of that directory, started there as Windows names it.
RunResult runLauncherIn(const std::wstring& dir, const std::wstring& arguments,
                        const Environment& extra = {}) {
  std::wstring command = L"\"" + dir + L"\\Lorvex.exe\"";
  if (!arguments.empty()) command += L" " + arguments;
  return finish(start(command, dir, extra));
}

class CodePage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    std::printf("ANSI code page %u\n", GetACP());
  }
};

TEST_F(CodePage, InformationMessageReadsAsWritten) {
  Installation installation("codepage-information");
  equip(installation, "");

  RunResult run = installation.runLauncher("");

  EXPECT_EQ(run.exitCode, 0u);
  expectBoxes(run, {kInformationBox});
  ASSERT_EQ(run.boxes.size(), 1u);
  for (const wchar_t* word : {L"abst\u00FCrzt", L"ge\u00F6ffnet", L"dr\u00FCcken", L"k\u00F6nnen"})
    EXPECT_NE(run.boxes[0].wideText.find(word), std::wstring::npos) << shownName(word);
}

// A -c name with letters of the code page: the box names it as written, the
// trace keeps its bytes as the system gave them.
TEST_F(CodePage, MissingFileMessageNamesTheFileAsWritten) {
  const std::vector<std::wstring> names = namesTheCodePage(true);
  if (names.empty()) GTEST_SKIP() << "code page " << GetACP() << " holds none of the names";
  for (const std::wstring& stem : names) {
    const std::wstring name = stem + L".properties";
    SCOPED_TRACE(shownName(name));
    Installation installation("codepage-missing");
    const std::wstring dir = layOutBelow(installation, L"installed", "");

    RunResult run = runLauncherIn(dir, L"-c " + name);

    EXPECT_EQ(run.exitCode, kFailed);
    const std::string ansiName = ansiFrom(name);
    expectBoxes(run, {missingFileBox(ansiName)});
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].wideText, L"Konnte die Datei " + name + L" nicht finden!");
    const std::string trace = installation.read(std::string("installed\\") + kTraceLog);
    EXPECT_TRUE(sameBytes(trace.substr(trace.rfind("Konnte")),
                          "Konnte die Datei " + ansiName + " nicht finden!\r\n"));
  }
}

// The launcher in a directory of that name: exactly one box that names the
// directory whole, as Windows names it, and -1; nothing created, traced or
// started.
void expectRefusedIn(const std::wstring& name) {
  Installation installation("codepage-refused");
  const std::wstring dir = layOutBelow(installation, name, "-jar client.jar");
  const std::string startedName = "lorvex-e2e-refused-" + std::to_string(GetCurrentProcessId());
  HANDLE started = CreateSemaphoreA(nullptr, 0, 1, startedName.c_str());
  ASSERT_NE(started, nullptr);

  RunResult run = runLauncherIn(dir, L"", {{"LORVEX_STANDIN_STARTED", startedName}});

  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, kFailed);
  const std::wstring text =
      wideFrom("Der Zantiq kann nicht aus dem Verzeichnis\n", kWindows1252) + dir +
      wideFrom("\ngestartet werden: Sein Name enth\xE4lt Zeichen, die Windows mit der "
               "eingestellten Sprache f\xFCr Unicode-inkompatible Programme nicht darstellen "
               "kann.\n\nBitte verschieben Sie das Installationsverzeichnis an einen Ort wie "
               "C:\\Zantiq.",
               kWindows1252);
  expectBoxes(run, {{ansiFrom(text), "Error", text}});
  EXPECT_FALSE(existsWide(dir + L"\\Zantiq-Portable"));
  EXPECT_FALSE(installation.exists("Zantiq-Portable"));
  EXPECT_EQ(WaitForSingleObject(started, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the Java runtime was started";
  CloseHandle(started);
}

TEST_F(CodePage, RefusesAWorkingDirectoryTheCodePageCannotName) {
  const std::vector<std::wstring> names = namesTheCodePage(false);
  if (names.empty()) GTEST_SKIP() << "code page " << GetACP() << " holds every name";
  for (const std::wstring& name : names) {
    SCOPED_TRACE(shownName(name));
    expectRefusedIn(name);
  }
}

// Whether the launcher's first look lets the text through: its conversion
// into the code page reports no replaced character (UTF-8 reports none).
bool passesTheFlags(const std::wstring& text) {
  const bool utf8 = GetACP() == CP_UTF8;
  BOOL replaced = FALSE;
  const int bytes =
      WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text.data(),
                          static_cast<int>(text.size()), nullptr, 0, nullptr, utf8 ? nullptr : &replaced);
  return bytes > 0 && !replaced;
}

// Whether the text's bytes in the code page give it back, unit for unit.
bool comesBack(const std::wstring& text) {
  const std::string bytes = ansiFrom(text);
  std::wstring back(bytes.size() + 1, L'\0');
  const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(),
                                        static_cast<int>(bytes.size()), &back[0],
                                        static_cast<int>(back.size()));
  return units > 0 && back.substr(0, static_cast<size_t>(units)) == text;
}

// Names that pass the first look and that only the round trip shows the code
// page can't hold, among those this system can give a directory. They
// differ by system: under a UTF-8 code page half a surrogate pair, which
// becomes U+FFFD without a word (Windows takes it in a name, Wine doesn't);
// in Wine's tables of 1253 and 932 (and others) a private-use character
// that stands for a byte the code page leaves undefined, and that byte
// converts back to nothing.
std::vector<std::wstring> namesOnlyTheRoundTripRefuses(const Installation& scratch) {
  std::vector<std::wstring> candidates = {L"Halb\xD800"};
  for (wchar_t unit = 0xE000; unit <= 0xF8FF; ++unit) {
    const std::wstring name = std::wstring(L"Privat") + unit;
    if (passesTheFlags(name) && !comesBack(name)) {
      candidates.push_back(name);
      break;
    }
  }
  std::vector<std::wstring> names;
  for (const std::wstring& name : candidates) {
    const std::wstring dir = scratch.widePath(name);
    if (passesTheFlags(name) && !comesBack(name) && CreateDirectoryW(dir.c_str(), nullptr)) {
      names.push_back(name);
      RemoveDirectoryW(dir.c_str());
    }
  }
  return names;
}

// The two parts of the launcher's check: a name the first look lets
// through gets the box all the same when it doesn't come back.
TEST_F(CodePage, RefusesANameThatOnlyTheRoundTripShowsItCannotHold) {
  Installation scratch("codepage-scratch");
  const std::vector<std::wstring> names = namesOnlyTheRoundTripRefuses(scratch);
  if (names.empty())
    GTEST_SKIP() << "code page " << GetACP()
                 << ": no name that only the round trip refuses can name a directory here";
  for (const std::wstring& name : names) {
    SCOPED_TRACE(shownName(name));
    expectRefusedIn(name);
  }
}

// The same names where the code page holds them: a normal run, with the
// directory's bytes in the code page in the trace, the command line and
// the Java runtime's report.
TEST_F(CodePage, RunsInAWorkingDirectoryTheCodePageCanName) {
  const std::vector<std::wstring> names = namesTheCodePage(true);
  if (names.empty()) GTEST_SKIP() << "code page " << GetACP() << " holds none of the names";
  for (const std::wstring& name : names) {
    SCOPED_TRACE(shownName(name));
    Installation installation("codepage-named");
    const std::wstring dir = layOutBelow(installation, name, "-Xmx256m -jar client.jar");
    const std::string ansiDir = installation.path(ansiFrom(name));

    RunResult run = runLauncherIn(dir, L"");

    EXPECT_EQ(run.exitCode, 0u);
    expectBoxes(run, {kInformationBox});
    EXPECT_TRUE(sameBytes(installation.read(ansiFrom(name) + "\\" + kTraceLog),
                          launchTrace(ansiDir, {})));
    if (run.dateBefore != run.dateAfter) continue;  // the run crossed midnight
    const std::string command = commandLine(ansiDir, "-Xmx256m -jar client.jar ");
    EXPECT_TRUE(sameBytes(
        installation.read(ansiFrom(name) + "\\" + kLogDir + "\\diagnostic.log." + run.dateBefore),
        header(command) + standInReport(command, {ansiDir + "\\java\\bin\\java.exe", "-Xmx256m",
                                                  "-jar", "client.jar"})));
  }
}

// Two launchers started at the very same moment on a fresh installation
// race to create its directories. Neither may report a directory that the
// other has just made: both show the information message alone, both start
// their Java runtime, and the day's log holds both records whole.

// LORVEX_E2E_RACE_REPEATS, 5 when unset (the long run takes 200). The
// fault a race may show now and then is shown every time by
// ADirectoryThatAppearsAfterTheLookCountsAsCreated; these repeats are the
// race as it comes.
int raceRepeats() {
  const char* text = std::getenv("LORVEX_E2E_RACE_REPEATS");
  const int repeats = text != nullptr ? std::atoi(text) : 0;
  return repeats > 0 ? repeats : 5;
}

// What went wrong in one race, "" when nothing did.
std::string raceFault(const Installation& installation, const RunResult (&runs)[2],
                      const bool (&javaStarted)[2]) {
  std::string fault;
  std::string headers[2], outputs[2];
  const char* const tags[2] = {"a", "b"};
  for (int i = 0; i < 2; ++i) {
    const std::string who = std::string("launcher ") + tags[i] + ": ";
    if (!runs[i].ended || runs[i].exitCode != 0)
      fault += who + "exit code " + std::to_string(runs[i].exitCode) + "\n";
    for (const Box& box : runs[i].boxes)
      if (box.wideText != kInformationBox.wideText) fault += who + "box \"" + box.text + "\"\n";
    if (runs[i].boxes.size() != 1) fault += who + std::to_string(runs[i].boxes.size()) + " boxes\n";
    if (!javaStarted[i]) fault += who + "its Java runtime did not start\n";
    const std::string command = commandLine(installation, std::string("-Drun=") + tags[i] + " ");
    headers[i] = header(command);
    outputs[i] = standInReport(command, {installation.path("java\\bin\\java.exe"),
                                         std::string("-Drun=") + tags[i]});
  }
  if (runs[0].dateBefore != runs[1].dateAfter) return fault;  // the race crossed midnight
  const std::string log = installation.diagnosticLog(runs[0]);
  bool whole = false;
  for (int h = 0; h < 2; ++h)
    for (int o = 0; o < 2; ++o)
      whole = whole || log == headers[h] + headers[1 - h] + outputs[o] + outputs[1 - o];
  if (!whole) fault += "the day's log does not hold both records whole:\n" + log;
  return fault;
}

// Both launchers are started suspended and resumed back to back, so that
// both prepare the directories at the same moment. After that the race is
// over: the second one's boxes are pressed only once the first one's Java
// runtime runs, and both runtimes write only when both run, one after the
// other, so that no two writes to the log meet (Wine does not make two
// processes' appends atomic when they do).
std::string raceOnce(int repeat) {
  Installation installation("race");
  installation.copyLauncher();
  installation.copyJava();
  installation.write("a.properties", "-Drun=a");
  installation.write("b.properties", "-Drun=b");
  const std::string id = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(repeat);
  const std::string startedNames[2] = {"lorvex-e2e-race-a-" + id, "lorvex-e2e-race-b-" + id};
  const std::string goName = "lorvex-e2e-race-go-" + id;
  HANDLE started[2] = {CreateSemaphoreA(nullptr, 0, 1, startedNames[0].c_str()),
                       CreateSemaphoreA(nullptr, 0, 1, startedNames[1].c_str())};
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, goName.c_str());
  if (!started[0] || !started[1] || !go) return "cannot create the events";
  const std::string launcher = "\"" + installation.path("Lorvex.exe") + "\" -c ";
  Started launchers[2];
  for (int i = 0; i < 2; ++i) {
    launchers[i] = start(launcher + (i == 0 ? "a" : "b") + ".properties", installation.dir(),
                         {{"LORVEX_STANDIN_STARTED", startedNames[i]},
                          {"LORVEX_STANDIN_GO", goName},
                          {"LORVEX_STANDIN_MUTEX", "lorvex-e2e-race-mutex-" + id}},
                         CREATE_SUSPENDED);
  }
  resume(launchers[0]);
  resume(launchers[1]);

  RunResult runs[2];
  bool javaStarted[2] = {false, false};
  std::thread first([&] { runs[0] = finish(launchers[0]); });
  std::thread second([&] {
    javaStarted[0] = WaitForSingleObject(started[0], 30000) == WAIT_OBJECT_0;
    runs[1] = finish(launchers[1]);
  });
  javaStarted[1] = WaitForSingleObject(started[1], 60000) == WAIT_OBJECT_0;
  SetEvent(go);
  first.join();
  second.join();
  for (HANDLE handle : {started[0], started[1], go}) CloseHandle(handle);
  return raceFault(installation, runs, javaStarted);
}

class LauncherRace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetErrorMode(SEM_NOGPFAULTERRORBOX); }
};

// The race at its worst moment, every time: the test build's look
// (GetFileAttributesA) finds each directory missing, and the directory is
// made right after it, before the launcher's own creation, as the other
// launcher could. Both directories count as created: no box but the
// information message, and a normal run.
TEST_F(LauncherRace, ADirectoryThatAppearsAfterTheLookCountsAsCreated) {
  Installation installation("appears");
  equipHooked(installation, "-jar client.jar");

  RunResult run = installation.runLauncher(
      "", hookReport(installation, {{"LORVEX_HOOK_DIRECTORY_APPEARS", "1"}}));

  EXPECT_EQ(run.exitCode, 0u);
  expectBoxes(run, {kInformationBox});
  EXPECT_EQ(readHookReport(installation).appeared,
            (std::vector<std::string>{installation.path("Zantiq-Portable"),
                                      installation.path("Zantiq-Portable\\zantiq")}));
  EXPECT_TRUE(sameBytes(installation.read(kTraceLog), launchTrace(installation, {})));
  const std::string command = commandLine(installation, "-jar client.jar ");
  EXPECT_TRUE(sameBytes(
      installation.diagnosticLog(run),
      header(command) + standInReport(command, {installation.path("java\\bin\\java.exe"),
                                                "-jar", "client.jar"})));
}

TEST_F(LauncherRace, TwoLaunchersStartedAtOnceShowNoFalseError) {
  const int repeats = raceRepeats();
  int faulty = 0;
  const ULONGLONG begin = GetTickCount64();
  for (int repeat = 0; repeat < repeats; ++repeat) {
    const std::string fault = raceOnce(repeat);
    if (fault.empty()) continue;
    if (++faulty <= 3) ADD_FAILURE() << "repeat " << repeat << ":\n" << fault;
  }
  const double seconds = (GetTickCount64() - begin) / 1000.0;
  std::printf("%d of %d races faulty; %.1f s, %.2f s per race\n", faulty, repeats, seconds,
              seconds / repeats);
  EXPECT_EQ(faulty, 0);
}

}  // namespace
}  // namespace e2e
