#include "logs.h"

#include <cstring>

#include "log_records.h"
#include "texts.h"

namespace lorvex {

namespace {

// The trace log's handle: null until createTraceLog, then whatever
// CreateFileA gave. Every step writes through traceLine, which makes it the
// launcher's one process-wide variable.
HANDLE traceLog = nullptr;

// The result is not looked at: a failed write loses its bytes and the run
// goes on. A record is far below what one write takes. `at` is the position
// to write at, null for the handle's own.
void writeBytes(HANDLE file, const char* bytes, std::size_t count, OVERLAPPED* at = nullptr) {
  DWORD written = 0;
  WriteFile(file, bytes, static_cast<DWORD>(count), &written, at);
}

// The offset 0xFFFFFFFF:0xFFFFFFFF writes at the file's current end, with no
// position of the handle's own: another launcher started meanwhile may have
// created the file anew (emptying it) and written its own lines, and this
// line then follows them rather than landing at an old position, beyond the
// end or over them.
void writeAtTheEnd(HANDLE file, const char* bytes, std::size_t count) {
  OVERLAPPED end = {};
  end.Offset = 0xFFFFFFFF;
  end.OffsetHigh = 0xFFFFFFFF;
  writeBytes(file, bytes, count, &end);
}

// Unbuffered, so that every line traced before an abnormal end is in the
// file, and one write with its line end, so that no other writer's bytes
// come between the two. Should memory for that fail, the text and the line
// end are written one after the other rather than lost.
void traceBytes(const char* text, std::size_t length) {
  if (!isUsable(traceLog)) return;
  Text record;
  if (appendTraceRecord(record, text, length)) {
    writeAtTheEnd(traceLog, record.data(), record.size());
    return;
  }
  writeAtTheEnd(traceLog, text, length);
  writeAtTheEnd(traceLog, kLineEnd, sizeof kLineEnd - 1);
}

}  // namespace

void createTraceLog(const char* path) {
  traceLog = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

void traceLine(const char* text) { traceBytes(text, std::strlen(text)); }

void traceLine(const Text& text) { traceBytes(text.data(), text.size()); }

void closeTraceLog() {
  if (isUsable(traceLog)) CloseHandle(traceLog);
  traceLog = nullptr;
}

// Append-only access (no GENERIC_WRITE or FILE_WRITE_DATA, either of which
// would cancel it) makes the system put every write, the launcher's and the
// inheriting Java runtime's, at the file's current end. So no positioning is
// needed, and two launchers on the same day never overwrite each other.
HANDLE openDiagnosticLog(const Text& path) {
  SECURITY_ATTRIBUTES inheritable = {};
  inheritable.nLength = sizeof inheritable;
  inheritable.bInheritHandle = TRUE;
  return CreateFileA(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One write, so that another launcher's header or a running Java runtime's
// output can't come between its parts. Should memory for it fail, the parts
// are written one after the other rather than lost.
void writeLogHeader(HANDLE log, const Text& loggedCommandLine) {
  Text record;
  if (appendHeaderRecord(record, loggedCommandLine)) {
    writeBytes(log, record.data(), record.size());
    return;
  }
  writeBytes(log, kLogHeader, sizeof kLogHeader - 1);
  writeBytes(log, loggedCommandLine.data(), loggedCommandLine.size());
  writeBytes(log, kLineEnd, sizeof kLineEnd - 1);
}

bool isUsable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace lorvex
