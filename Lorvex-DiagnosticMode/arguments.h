// The launcher's argument text and its scan: pure rules, no system call.
#ifndef LORVEX_ARGUMENTS_H
#define LORVEX_ARGUMENTS_H

#include <cstddef>

namespace lorvex {

// Tells whether a byte is a lead byte of a double-byte character in the
// system's ANSI code page.
using IsLeadByte = bool (*)(unsigned char byte);

// The argument text of a process command line: the command line without its
// first token (the program's name) and the control characters and blanks that
// follow it. The result points into the command line and is never cut.
const char* argumentTextFromCommandLine(const char* commandLine,
                                        IsLeadByte isLeadByte);

// What the argument text asks for. Its scan traces "load another property
// file" once for each "-c", then, when a name was found, "extract property"
// and the name.
struct ArgumentScan {
  std::size_t alternateFileRequests = 0;  // the number of "-c"
  const char* alternateFileName = nullptr;  // into the text; null: no name
  bool alternateFileRequested() const { return alternateFileRequests > 0; }
};

// Scans the argument text for the option "-c" and a property file name.
ArgumentScan scanArguments(const char* argumentText);

}  // namespace lorvex

#endif
