#include "logs.h"

#include <cstring>

#include "texts.h"

namespace lorvex {

namespace {

// The trace log's handle: null until createTraceLog, then whatever
// CreateFileA gave. Every step writes through traceLine, which makes it the
// launcher's one process-wide variable.
HANDLE traceLog = nullptr;

// The result is not looked at: a failed write loses its bytes and the run
// goes on. The header's parts are far below what one write takes.
void writeBytes(HANDLE file, const char* bytes, std::size_t count) {
  DWORD written = 0;
  WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr);
}

// Unbuffered, text and line end as two writes: every line traced before an
// abnormal end is in the file.
void traceBytes(const char* text, std::size_t length) {
  if (!isUsable(traceLog)) return;
  writeBytes(traceLog, text, length);
  writeBytes(traceLog, kLineEnd, sizeof kLineEnd - 1);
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

void writeLogHeader(HANDLE log, const Text& loggedCommandLine) {
  writeBytes(log, kLogHeader, sizeof kLogHeader - 1);
  writeBytes(log, loggedCommandLine.data(), loggedCommandLine.size());
  writeBytes(log, kLineEnd, sizeof kLineEnd - 1);
}

bool isUsable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace lorvex
