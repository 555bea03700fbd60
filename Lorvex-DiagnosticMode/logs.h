// The launcher's two logs. The trace log records its own progress, one line
// per step, in a file each run creates anew; the diagnostic log receives a
// header per run and then the Java runtime's output, through the handle the
// runtime inherits.
#ifndef LORVEX_LOGS_H
#define LORVEX_LOGS_H

#include <windows.h>

#include "text.h"

namespace lorvex {

// Creates the trace log at `path` anew, emptying an existing file. Another
// program may write the file while the launcher runs, but not read it. The
// result is kept whatever it is: a log that can't be created is never
// written.
void createTraceLog(const char* path);

// One line of the trace log, when it is open: the text's bytes and CR LF,
// in one write at the file's end as it is then.
void traceLine(const char* text);
void traceLine(const Text& text);

// Closes the trace log, when it is open.
void closeTraceLog();

// Opens (or creates) the day's diagnostic log for appending, with an
// inheritable handle for the Java runtime; INVALID_HANDLE_VALUE when it
// can't be opened.
HANDLE openDiagnosticLog(const Text& path);

// The header of a run's record: CR LF, ten hyphens, CR LF, the command line
// as logged, CR LF, in one write. Nothing is reported: a header that can't
// be written is lost, and the run goes on.
void writeLogHeader(HANDLE log, const Text& loggedCommandLine);

// Neither null nor INVALID_HANDLE_VALUE.
bool isUsable(HANDLE handle);

}  // namespace lorvex

#endif
