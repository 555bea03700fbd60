// The kit's result lines, made from how a test program ended and what it
// printed: "PASS <name> <seconds>s", "FAIL <name> <seconds>s <why>" or
// "SKIP <name> <seconds>s <why>", one line, names without blanks. Pure: no
// system call, so that the rules are tested alone.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

// How a run of a test program ended.
struct Ending {
  enum Kind { kExited, kOverTimeLimit, kNotStarted };
  Kind kind = kExited;
  uint32_t exitCode = 0;      // kExited: the process's exit code
  uint32_t limitSeconds = 0;  // kOverTimeLimit: the limit it ran over
  std::string startError;     // kNotStarted: the system's reason
};

// Exit codes that the programs themselves give: 0 all passed, 1 a test
// failed (GoogleTest), 77 every test skipped (common/testing/program).
constexpr uint32_t kEverySkippedCode = 77;

// Milliseconds as seconds with one decimal: 12345 -> "12.3".
std::string formatSeconds(uint64_t milliseconds);

// The result line of a program named `name` that ran for `milliseconds`.
std::string resultLine(const std::string& name, uint64_t milliseconds, const Ending& ending,
                       const std::string& output);

// Why the program failed or skipped, from its ending and its output; ""
// when it passed.
std::string reason(const Ending& ending, const std::string& output);

// The failed tests GoogleTest lists at the end of its output, at most
// `most` of them by name, joined by ", " ("A.b, C.d and 3 more"); "" if none.
std::string failedTests(const std::string& output, size_t most = 5);

// A text made fit for the end of a result line: one line, control bytes as
// blanks, at most `most` bytes ("..." marks a cut).
std::string oneLine(const std::string& text, size_t most = 400);

}  // namespace kit
