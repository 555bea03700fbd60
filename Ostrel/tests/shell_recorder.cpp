/*
 * Each request goes to the most recently constructed ShellRecorder, which keeps the struct and
 * copies of its four strings (null ones as empty) and returns that recorder's answer; with none
 * current, the call answers FALSE.
 */
#include "shell_recorder.h"

#include "elevated_start.h"

namespace {
ShellRecorder* current = nullptr;

std::wstring copyOf(const wchar_t* text) {
  return text != nullptr ? text : L"";
}
}  // namespace

ShellRecorder::ShellRecorder() { current = this; }
ShellRecorder::~ShellRecorder() { current = nullptr; }

BOOL submitShellRequest(SHELLEXECUTEINFOW* request) {
  if (current == nullptr) return FALSE;
  current->requests.push_back({*request, copyOf(request->lpVerb), copyOf(request->lpFile),
                               copyOf(request->lpParameters), copyOf(request->lpDirectory)});
  return current->answer;
}
