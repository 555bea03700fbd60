/*
 * Turns how a test program ended and what it printed into its one result line. resultLine asks
 * reason for the why, and uses it unless it is empty. reason picks by ending kind first, then by
 * exit code: the skip marker for 77, crashReason for exception codes, else GoogleTest's failed
 * names from failedTests. The output is read through lines, which drops the '\r' of CRLF endings,
 * so Windows output matches the markers.
 */
#include "results.h"

#include <cstdio>
#include <vector>

#include "test_program.h"

namespace kit {

namespace {

// A final newline adds no empty last line, but inner empty lines stay: "a\r\n\nb\n" gives "a", "",
// "b".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    result.push_back(line);
    start = end + 1;
  }
  return result;
}

// A text shorter than the prefix compares unequal, so it yields false.
bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The text after `marker` in the last line that holds it, or "".
std::string afterLastMarker(const std::string& output, const std::string& marker) {
  std::string found;
  for (const std::string& line : lines(output)) {
    size_t at = line.find(marker);
    if (at != std::string::npos) found = line.substr(at + marker.size());
  }
  return found;
}

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// Exit codes of the NTSTATUS error and warning kinds (0xC..., 0x8...) are
// the exceptions that ended a process; -1 and the like are a program's own.
bool isException(uint32_t exitCode) { return (exitCode >> 28) == 0xC || (exitCode >> 28) == 0x8; }

// What the crash printed: our programs' own report (common/testing/program),
// else the first line of Wine's debugger, else just the code.
std::string crashReason(uint32_t exitCode, const std::string& output) {
  // Our own report wins even when a Wine debugger line comes before it in the output.
  std::string ours = afterLastMarker(output, "test program: unhandled exception ");
  if (!ours.empty()) return "crashed: unhandled exception " + ours;
  for (const std::string& line : lines(output)) {
    if (startsWith(line, "Unhandled exception: ")) return "crashed: " + line;
  }
  return "crashed: exception " + hex(exitCode);
}

}  // namespace

// Tenths are cut, not rounded: 1999 gives 1 and 999 / 100 = 9, so "1.9".
std::string formatSeconds(uint64_t milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%llu", static_cast<unsigned long long>(milliseconds / 1000),
                static_cast<unsigned long long>(milliseconds % 1000 / 100));
  return text;
}

std::string failedTests(const std::string& output, size_t most) {
  const std::string marker = "[  FAILED  ] ";
  std::vector<std::string> names;
  for (const std::string& line : lines(output)) {
    if (!startsWith(line, marker)) continue;
    std::string name = line.substr(marker.size());
    // "[  FAILED  ] 2 tests, listed below:" counts, it names no test.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) continue;
    // "Suite.Name (12 ms)" as a test ends, "Suite.Name, where GetParam() = ..."
    // for a parameter: the name alone.
    name = name.substr(0, name.find_first_of(" ,"));
    // A name printed more than once counts once and keeps its first place, so the order is that of
    // first failure.
    bool seen = false;
    for (const std::string& known : names) seen = seen || known == name;
    if (!seen) names.push_back(name);
  }
  std::string joined;
  // With most = 2 and names A.b, C.d, E.f this gives "A.b, C.d and 1 more".
  for (size_t i = 0; i < names.size() && i < most; ++i) joined += (i > 0 ? ", " : "") + names[i];
  if (names.size() > most) joined += " and " + std::to_string(names.size() - most) + " more";
  return joined;
}

std::string oneLine(const std::string& text, size_t most) {
  std::string line;
  // Newlines, tabs and carriage returns all become blanks; bytes from 0x80 up pass unchanged.
  for (char c : text) line += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // A cut keeps most - 3 bytes plus "...", so the line is exactly `most` bytes long.
  if (line.size() > most) line = line.substr(0, most - 3) + "...";
  return line;
}

std::string reason(const Ending& ending, const std::string& output) {
  switch (ending.kind) {
    case Ending::kNotStarted:
      return "cannot be started: " + ending.startError;
    case Ending::kOverTimeLimit:
      return "over its time limit of " + std::to_string(ending.limitSeconds) + " s: ended by the runner";
    case Ending::kExited:
      break;
  }
  const uint32_t code = ending.exitCode;
  // Exit code 0 passes whatever the output holds, even lines marked as failed.
  if (code == 0) return "";
  if (code == kEverySkippedCode) {
    std::string why = afterLastMarker(output, test_program::kEverySkipped);
    return why.empty() ? "the program skipped itself (exit code 77)" : why;
  }
  // Exception codes go first, so a crash is reported even after some tests printed as failed.
  if (isException(code)) return crashReason(code, output);
  std::string failed = failedTests(output);
  std::string why = "exit code " + std::to_string(code);
  // Exit code 1 with two named failures gives "exit code 1: failed A.b, C.d".
  return failed.empty() ? why : why + ": failed " + failed;
}

std::string resultLine(const std::string& name, uint64_t milliseconds, const Ending& ending,
                       const std::string& output) {
  const std::string seconds = formatSeconds(milliseconds) + "s";
  const std::string why = oneLine(reason(ending, output));
  if (why.empty()) return "PASS " + name + " " + seconds;
  // Only an exit code of 77 makes a SKIP; runs that never started or ran over their limit always
  // give FAIL.
  const bool skipped = ending.kind == Ending::kExited && ending.exitCode == kEverySkippedCode;
  return (skipped ? "SKIP " : "FAIL ") + name + " " + seconds + " " + why;
}

}  // namespace kit
