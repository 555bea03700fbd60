/*
 * Builds each log record whole in one Text, ready for a single write.
 */
#include "log_records.h"

#include "texts.h"

namespace lorvex {

bool appendTraceRecord(Text& record, const char* text, std::size_t length) {
  // The && stops at the first failed append, so later parts are not added.
  return record.append(text, length) && record.append(kLineEnd);
}

bool appendHeaderRecord(Text& record, const Text& loggedCommandLine) {
  return record.append(kLogHeader) && record.append(loggedCommandLine) &&
         record.append(kLineEnd);
}

}  // namespace lorvex
