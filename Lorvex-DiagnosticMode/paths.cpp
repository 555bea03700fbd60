#include "paths.h"

#include <cstring>

#include "texts.h"

namespace lorvex {

bool appendPathPart(Text& path, const char* name) {
  path.appendChar('\\');
  return path.append(name);
}

bool joinPath(Text& path, const char* base, const char* name) {
  path.append(base);
  return appendPathPart(path, name);
}

bool appendLogDateSuffix(Text& path, unsigned year, unsigned month, unsigned day) {
  path.appendDecimal(year);
  path.appendChar('-');
  path.appendDecimal(month);
  path.appendChar('-');
  return path.appendDecimal(day);
}

// The Java runtime's path is enclosed in double quotes when it holds a blank
// or a tab, and only then. Unquoted, the system would try the path's pieces
// as programs (C:\Program.exe for C:\Program Files\...) and the Java runtime
// would split its own path into several arguments. A Windows path holds no
// double quote, and this one ends in "java.exe", never in a backslash that
// could escape the closing quote, so enclosing it is all the quoting needed.
bool javaCommandLine(Text& commandLine, const char* workingDirectory,
                     const Text& argumentText) {
  Text program;
  joinPath(program, workingDirectory, kJavaRuntime);
  const bool quoted = std::strpbrk(program.c_str(), " \t") != nullptr;
  if (quoted) commandLine.appendChar('"');
  commandLine.append(program);
  if (quoted) commandLine.appendChar('"');
  commandLine.appendChar(' ');
  commandLine.append(argumentText);
  return !program.failed() && !commandLine.failed();
}

bool loggedCommandLine(Text& logged, const Text& commandLine) {
  if (isStartable(commandLine)) return logged.append(commandLine);
  logged.append(commandLine.data(), kMaxCommandLine);
  return logged.append(kCutMark);
}

}  // namespace lorvex
