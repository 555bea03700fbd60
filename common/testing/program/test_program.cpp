#include "test_program.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace test_program {

namespace {

[[noreturn]] void giveUp(const char* what) {
  std::fprintf(stderr, "test program: %s\n", what);
  std::fflush(stderr);
  std::exit(2);
}

// The program's folder with a trailing backslash, read in UTF-16 (the ANSI
// call would give '?' for a letter the code page lacks) and then converted.
std::string ownFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) giveUp("GetModuleFileNameW failed");
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  while (!path.empty() && path.back() != L'\\') path.pop_back();
  if (path.empty()) giveUp("the program's path has no folder");

  BOOL lossy = FALSE;
  int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), static_cast<int>(path.size()),
                                 nullptr, 0, nullptr, &lossy);
  std::string folder(size, '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), static_cast<int>(path.size()), &folder[0],
                      size, nullptr, &lossy);
  if (size == 0 || lossy)
    giveUp("this program's folder cannot be written in the ANSI code page: move it to a path that can");
  return folder;
}

// Printed straight to the handle: the C library's state is not to be
// trusted any more when this runs.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  char module[MAX_PATH] = "?";
  HMODULE owner = nullptr;
  uintptr_t base = 0;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<const char*>(record->ExceptionAddress), &owner)) {
    GetModuleFileNameA(owner, module, sizeof module);
    base = reinterpret_cast<uintptr_t>(owner);
  }
  const char* name = module;
  for (const char* c = module; *c != '\0'; ++c)
    if (*c == '\\') name = c + 1;
  const uintptr_t address = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
  char text[MAX_PATH + 200];
  int length = std::snprintf(text, sizeof text, "\ntest program: unhandled exception 0x%08lX at 0x%p (%s+0x%llx)\n",
                             static_cast<unsigned long>(record->ExceptionCode), record->ExceptionAddress, name,
                             static_cast<unsigned long long>(base != 0 ? address - base : address));
  DWORD written = 0;
  if (length > 0)
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::min<int>(length, sizeof text - 1)),
              &written, nullptr);
  // The process ends with the exception code as its exit code, without the
  // system's error report.
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

std::string besideSelf(const std::string& name) {
  static const std::string folder = ownFolder();
  return folder + name;
}

bool runningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void reportCrashesWithoutBoxes() {
  // Kept by the programs this one starts, which inherit the error mode.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(reportCrash);
}

}  // namespace test_program
