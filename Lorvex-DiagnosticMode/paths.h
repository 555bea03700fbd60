// How the launcher composes its paths, the diagnostic log's date suffix and
// the Java runtime's command line: pure rules, no system call. Each appends
// to a Text and answers false when the text's memory failed.
#ifndef LORVEX_PATHS_H
#define LORVEX_PATHS_H

#include <cstddef>

#include "text.h"

namespace lorvex {

// The longest command line the system starts: 32,767 characters with the
// terminator. The launcher never hands it a longer one.
inline constexpr std::size_t kMaxCommandLine = 32766;

// "\" + name after what the path holds.
bool appendPathPart(Text& path, const char* name);

// base + "\" + name, with no test of what base ends with: a drive root such
// as "C:\" gives two backslashes in a row.
bool joinPath(Text& path, const char* base, const char* name);

// The date as year-month-day in decimal without leading zeros: "2014-9-16".
bool appendLogDateSuffix(Text& path, unsigned year, unsigned month, unsigned day);

// The command line that starts the installation's Java runtime: its path
// below the working directory (in double quotes when it holds a blank or a
// tab), one blank, and the argument text.
bool javaCommandLine(Text& commandLine, const char* workingDirectory,
                     const Text& argumentText);

// Whether the system takes a command line of this length.
inline bool isStartable(const Text& commandLine) {
  return commandLine.size() <= kMaxCommandLine;
}

// The command line as the diagnostic log's header shows it: whole when it
// can be started, else its first kMaxCommandLine characters and " ...", so
// that the reader sees what was meant and that it was cut.
bool loggedCommandLine(Text& logged, const Text& commandLine);

}  // namespace lorvex

#endif
