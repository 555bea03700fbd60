// The bytes of the launcher's log records, each written with one write so
// that another launcher's or a Java runtime's writes to the same file can
// only come between records, never inside one.
#ifndef LORVEX_LOG_RECORDS_H
#define LORVEX_LOG_RECORDS_H

#include <cstddef>

#include "text.h"

namespace lorvex {

// A trace line: the text's bytes as they are, then CR LF. False when memory
// failed.
bool appendTraceRecord(Text& record, const char* text, std::size_t length);

// The header of a run's record in the diagnostic log: CR LF, ten hyphens,
// CR LF, the command line as logged, CR LF. False when memory failed.
bool appendHeaderRecord(Text& record, const Text& loggedCommandLine);

}  // namespace lorvex

#endif
