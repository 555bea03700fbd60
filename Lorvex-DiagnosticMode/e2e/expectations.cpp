// What the launcher shows and writes, as the end-to-end tests expect it.
#include "expectations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>

namespace e2e {

// The information message: 13 lines joined by LF alone, Windows-1252, with
// two blanks in a row in lines 3 and 13.
const char* const kInformationLines[] = {
    "Der Zantiq wird nun im Diagnosemodus gestartet.",
    "",
    "Falls ein unerwartetes Problem auftreten sollte oder der  Zantiq abst\xFCrzt,",
    "wechseln Sie bitte in das DOS Fenster, welches im Hintergrund ge\xF6" "ffnet wurde,",
    "und dr\xFC" "cken Sie die Tastenkombination \"Strg\" und \"Pause\".",
    "",
    "Dadurch wird eine Diagnosedatei erzeugt, die Mervalon die Problembehebung erheblich erleichtert.",
    "Die erzeugte Diagnosedatei finden Sie im Installationsverzeichnis des Zantiqs.",
    "Sie beginnt mit \"diagnostic.log...\"",
    "",
    "Schicken Sie diese Datei bitte im Anhang einer E-Mail an \"" LORVEX_SUPPORT_EMAIL "\".",
    "Weitere Informationen k\xF6nnen Sie der Datei \"diagnostic_readme.txt\" entnehmen,",
    "die sich ebenfalls im  Installationsverzeichnis befindet.",
};

std::string informationMessage() {
  std::string text = kInformationLines[0];
  for (size_t i = 1; i < std::size(kInformationLines); ++i)
    text += std::string("\n") + kInformationLines[i];
  return text;
}

// A box as the launcher shows it: its fixed texts are Windows-1252, and a
// part the system gave (a path, the -c name) is in the ANSI code page. The
// bytes are what the narrow function reads on a Windows-1252 system, the
// UTF-16 text what the box holds on any.
Box framedBox(const std::string& before, const std::string& part, const std::string& after,
              const std::string& title) {
  return {before + part + after, title,
          wideFrom(before, kWindows1252) + wideFrom(part) + wideFrom(after, kWindows1252)};
}

Box fixedBox(const std::string& text, const std::string& title) {
  return framedBox(text, "", "", title);
}

const Box kInformationBox = fixedBox(informationMessage(), "Information");
const Box kCannotStartBox = fixedBox("Kann die Applikation nicht starten!", "Error");

Box missingFileBox(const std::string& name) {
  return framedBox("Konnte die Datei ", name, " nicht finden!", "Error");
}

Box directoryBox(const std::string& path) {
  return framedBox("Konnte das Verzeichns '", path, "' nicht anlegen!", "Error");
}

// Lines as a log holds them: each followed by CR LF.
std::string lines(const std::vector<std::string>& texts) {
  std::string bytes;
  for (const std::string& text : texts) bytes += text + "\r\n";
  return bytes;
}

// The Java runtime's path as the command line starts: enclosed in quotes
// when the installation's path holds a blank or tab, bare otherwise.
std::string javaPath(const std::string& dir) {
  std::string java = dir + "\\java\\bin\\java.exe";
  bool blank = java.find_first_of(" \t") != std::string::npos;
  return blank ? "\"" + java + "\"" : java;
}

std::string commandLine(const std::string& dir, const std::string& argumentText) {
  return javaPath(dir) + " " + argumentText;
}

std::string commandLine(const Installation& installation, const std::string& argumentText) {
  return commandLine(installation.dir(), argumentText);
}

std::string header(const std::string& commandLine) {
  return "\r\n----------\r\n" + commandLine + "\r\n";
}

// What the stand-in writes when it runs with this command line and argv.
std::string standInReport(const std::string& commandLine, const std::vector<std::string>& argv) {
  std::vector<std::string> report = {"cmdline=[" + commandLine + "]"};
  for (size_t i = 0; i < argv.size(); ++i)
    report.push_back("argv[" + std::to_string(i) + "]=[" + argv[i] + "]");
  report.push_back("stderr=[stand-in]");
  return lines(report);
}

// The trace's own parts of a run with "-c other.properties".
TraceParts otherFileParts() {
  TraceParts parts;
  parts.scan = {"load another property file", "extract property", "other.properties"};
  parts.propertyFile = "other.properties";
  return parts;
}

// The trace of a run in that working directory that reaches the launch of
// the Java runtime.
std::string launchTrace(const std::string& dir, const TraceParts& parts) {
  std::vector<std::string> trace = {"Starting ...", "check for params"};
  trace.insert(trace.end(), parts.scan.begin(), parts.scan.end());
  std::vector<std::string> rest = {"try to load the properties",
                                   "load property file",
                                   parts.propertyFile,
                                   "execute command",
                                   "dir exists: ",
                                   dir + "\\Zantiq-Portable",
                                   "dir exists: ",
                                   dir + "\\Zantiq-Portable\\zantiq",
                                   "diagnostic.log path created!",
                                   dir + "\\Zantiq-Portable\\zantiq\\diagnostic.log.",
                                   "try to create file",
                                   parts.created,
                                   "try to create process"};
  trace.insert(trace.end(), rest.begin(), rest.end());
  if (parts.started) trace.push_back("process created");
  return lines(trace);
}

std::string launchTrace(const Installation& installation, const TraceParts& parts) {
  return launchTrace(installation.dir(), parts);
}

// Compares two byte texts; a long one is shown only around its first
// difference, so that a failure stays readable.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  if (actual.size() + expected.size() < 4000)
    return ::testing::AssertionFailure() << "actual:\n"
                                         << ::testing::PrintToString(actual) << "\nexpected:\n"
                                         << ::testing::PrintToString(expected);
  size_t at =
      std::mismatch(actual.begin(), actual.begin() + std::min(actual.size(), expected.size()),
                    expected.begin())
          .first -
      actual.begin();
  size_t from = at < 60 ? 0 : at - 60;
  return ::testing::AssertionFailure()
         << actual.size() << " bytes, expected " << expected.size() << "; first difference at "
         << at << ":\nactual:   " << ::testing::PrintToString(actual.substr(from, 160))
         << "\nexpected: " << ::testing::PrintToString(expected.substr(from, 160));
}

// Each box as it reads in UTF-16, on any ANSI code page; on a Windows-1252
// system also byte for byte as the narrow function reads it.
void expectBoxes(const RunResult& run, const std::vector<Box>& expected) {
  std::string shown;
  for (const Box& box : run.boxes) shown += "\n  " + box.title + ": " + box.text.substr(0, 200);
  ASSERT_EQ(run.boxes.size(), expected.size()) << "boxes shown:" << shown;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(run.boxes[i].wideText == expected[i].wideText)
        << "box " << i << "\nactual:   " << ::testing::PrintToString(run.boxes[i].wideText.substr(0, 300))
        << "\nexpected: " << ::testing::PrintToString(expected[i].wideText.substr(0, 300));
    if (GetACP() == kWindows1252) {
      EXPECT_TRUE(sameBytes(run.boxes[i].text, expected[i].text)) << "box " << i;
    }
    EXPECT_EQ(run.boxes[i].title, expected[i].title) << "box " << i;
  }
}

// The launcher, the stand-in Java runtime and this property file.
void equip(const Installation& installation, const std::string& properties) {
  installation.copyLauncher();
  installation.copyJava();
  installation.write(kPropertyFile, properties);
}

// The ways to match the log so far: for each sequence the next piece it
// must give, and the bytes of the log matched. Pieces that several
// sequences share keep more than one way open; each way is followed once.
bool isInterleaving(const std::string& log, const std::vector<std::vector<std::string>>& sequences,
                    const std::vector<bool>& mayLackABeginning) {
  using Way = std::pair<std::vector<size_t>, size_t>;
  std::vector<Way> open;
  std::set<Way> seen;
  // Every start a sequence may have: its first piece, or any later one for a
  // sequence that may lack its beginning (past its end included: none of it).
  open.push_back({std::vector<size_t>(sequences.size(), 0), 0});
  for (size_t i = 0; i < sequences.size(); ++i) {
    if (i >= mayLackABeginning.size() || !mayLackABeginning[i]) continue;
    const size_t count = open.size();
    for (size_t w = 0; w < count; ++w)
      for (size_t first = 1; first <= sequences[i].size(); ++first) {
        Way start = open[w];
        start.first[i] = first;
        open.push_back(start);
      }
  }
  while (!open.empty()) {
    Way way = open.back();
    open.pop_back();
    if (!seen.insert(way).second) continue;
    bool complete = way.second == log.size();
    for (size_t i = 0; i < sequences.size(); ++i) {
      const size_t next = way.first[i];
      if (next == sequences[i].size()) continue;
      complete = false;
      const std::string& piece = sequences[i][next];
      if (log.compare(way.second, piece.size(), piece) != 0) continue;
      Way taken = way;
      ++taken.first[i];
      taken.second += piece.size();
      open.push_back(taken);
    }
    if (complete) return true;
  }
  return false;
}

bool isInterleaving(const std::string& log, const std::vector<std::vector<std::string>>& sequences) {
  return isInterleaving(log, sequences, {});
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> pieces;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    end = end == std::string::npos ? text.size() : end + 2;
    pieces.push_back(text.substr(at, end - at));
    at = end;
  }
  return pieces;
}

std::vector<std::string> appendedPieces(const std::string& command, const std::string& output) {
  std::vector<std::string> pieces = {header(command)};
  const std::vector<std::string> outputLines = splitLines(output);
  pieces.insert(pieces.end(), outputLines.begin(), outputLines.end());
  return pieces;
}

namespace {

const char kHookReport[] = "hooks.report";

}  // namespace

void equipHooked(const Installation& installation, const std::string& properties) {
  installation.copyBuilt(LORVEX_HOOKED_EXE, "Lorvex.exe");
  installation.copyJava();
  installation.write(kPropertyFile, properties);
}

Environment hookReport(const Installation& installation, Environment extra) {
  extra.push_back({"LORVEX_HOOK_REPORT", installation.path(kHookReport)});
  return extra;
}

// Records of "<kind> <count>\n", the bytes, "\n".
HookReport readHookReport(const Installation& installation) {
  HookReport report;
  const std::string bytes = installation.read(kHookReport);
  for (size_t at = 0; at < bytes.size();) {
    const size_t blank = bytes.find(' ', at);
    const size_t end = bytes.find('\n', at);
    if (blank == std::string::npos || end == std::string::npos || blank > end) {
      ADD_FAILURE() << "a broken record at byte " << at << " of the hook report";
      break;
    }
    const std::string kind = bytes.substr(at, blank - at);
    const size_t count = std::strtoul(bytes.c_str() + blank + 1, nullptr, 10);
    const std::string written = bytes.substr(end + 1, count);
    if (kind == "trace") report.trace.push_back(written);
    if (kind == "diagnostic") report.diagnostic.push_back(written);
    if (kind == "appeared") report.appeared.push_back(written);
    at = end + 1 + count + 1;
  }
  return report;
}

}  // namespace e2e
