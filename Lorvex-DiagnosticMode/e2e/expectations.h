// What the launcher shows and writes, as the end-to-end tests expect it: its
// boxes, its trace lines, the diagnostic log's records, the stand-in Java
// runtime's report; and the comparisons that say where bytes differ or
// whether a log is the writes of several programs interleaved.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "installation.h"

namespace e2e {

using message_boxes::Box;

inline constexpr DWORD kFailed = 0xFFFFFFFF;  // the launcher's -1
inline constexpr UINT kWindows1252 = 1252;

// The information message: 13 lines joined by LF alone, Windows-1252, with
// the build's support address.
std::string informationMessage();

// A box as the launcher shows it: its fixed texts are Windows-1252, and a
// part the system gave (a path, the -c name) is in the ANSI code page. The
// bytes are what the narrow function reads on a Windows-1252 system, the
// UTF-16 text what the box holds on any.
Box framedBox(const std::string& before, const std::string& part, const std::string& after,
              const std::string& title);
Box fixedBox(const std::string& text, const std::string& title);

extern const Box kInformationBox;
extern const Box kCannotStartBox;
Box missingFileBox(const std::string& name);
Box directoryBox(const std::string& path);

// Lines as a log holds them: each followed by CR LF.
std::string lines(const std::vector<std::string>& texts);
// A log's lines, each with its CR LF (a last one without stays as it is).
std::vector<std::string> splitLines(const std::string& text);

// The Java runtime's path as the command line starts: enclosed in quotes
// when the installation's path holds a blank or tab, bare otherwise.
std::string javaPath(const std::string& dir);
std::string commandLine(const std::string& dir, const std::string& argumentText);
std::string commandLine(const Installation& installation, const std::string& argumentText);

// The header of a run's record in the diagnostic log.
std::string header(const std::string& commandLine);

// What the stand-in writes when it runs with this command line and argv.
std::string standInReport(const std::string& commandLine, const std::vector<std::string>& argv);

struct TraceParts {
  std::vector<std::string> scan;  // the lines of the argument scan
  std::string propertyFile = kPropertyFile;
  std::string created = "file created!";
  bool started = true;
};

// The trace's own parts of a run with "-c other.properties".
TraceParts otherFileParts();

// The trace of a run in that working directory that reaches the launch of
// the Java runtime.
std::string launchTrace(const std::string& dir, const TraceParts& parts);
std::string launchTrace(const Installation& installation, const TraceParts& parts);

// Compares two byte texts; a long one is shown only around its first
// difference, so that a failure stays readable.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected);

// Each box as it reads in UTF-16, on any ANSI code page; on a Windows-1252
// system also byte for byte as the narrow function reads it.
void expectBoxes(const RunResult& run, const std::vector<Box>& expected);

// The launcher, the stand-in Java runtime and this property file.
void equip(const Installation& installation, const std::string& properties);

// Whether `log` is exactly the pieces of all the sequences interleaved, each
// sequence in its own order, every piece whole: what programs appending to
// one file at once may leave. A sequence marked in `mayLackABeginning` may
// start at any of its pieces (the writes before were emptied away), but
// runs to its end all the same.
bool isInterleaving(const std::string& log, const std::vector<std::vector<std::string>>& sequences,
                    const std::vector<bool>& mayLackABeginning);
bool isInterleaving(const std::string& log, const std::vector<std::vector<std::string>>& sequences);

// The pieces one launcher and its stand-in append, each in one write: the
// header, then the stand-in's lines.
std::vector<std::string> appendedPieces(const std::string& command, const std::string& output);

// What the launcher's test build (hooked_launcher.cpp) reported of a run:
// the bytes of each write to either log, and each directory its look hook
// made appear.
struct HookReport {
  std::vector<std::string> trace;
  std::vector<std::string> diagnostic;
  std::vector<std::string> appeared;
};

// The test build in the place of the launcher, the stand-in Java runtime
// and this property file.
void equipHooked(const Installation& installation, const std::string& properties);

// `extra` and the variable that makes the test build report into the
// installation; readHookReport reads that report.
Environment hookReport(const Installation& installation, Environment extra = {});
HookReport readHookReport(const Installation& installation);

}  // namespace e2e
