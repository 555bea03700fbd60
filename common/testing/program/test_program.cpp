/*
 * Helpers shared by the test programs: finding files beside the running executable, detecting
 * Wine, converting between ANSI and UTF-16, reading whole files, removing directory trees with
 * retries, and installing a crash filter that prints where an unhandled exception struck without
 * any system error box. A failure that leaves nothing sensible to return ends the process through
 * giveUp with exit code 2.
 */
#include "test_program.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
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
    // A truncated result returns the buffer's full size, so a length equal to it means the path
    // did not fit and the buffer doubles: 260, 520, 1040 and so on.
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) giveUp("GetModuleFileNameW failed");
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  while (!path.empty() && path.back() != L'\\') path.pop_back();
  // The loop above cut off the file name but kept the backslash, so an empty path means there was
  // no backslash.
  if (path.empty()) giveUp("the program's path has no folder");

  BOOL lossy = FALSE;
  // The first call only sizes the output. WC_NO_BEST_FIT_CHARS stops look-alike letters from being
  // swapped in silently, so lossy reports any character the code page lacks.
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
  // UNCHANGED_REFCOUNT takes no reference on the module. On failure, module stays "?" and base
  // stays 0.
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
  // snprintf returns the untruncated length, so the count is clamped to what the buffer holds.
  if (length > 0)
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::min<int>(length, sizeof text - 1)),
              &written, nullptr);
  // The process ends with the exception code as its exit code, without the
  // system's error report.
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

std::string besideSelf(const std::string& name) {
  // Computed on the first call only, and a folder that cannot be converted ends the process at
  // that point.
  static const std::string folder = ownFolder();
  return folder + name;
}

bool runningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Wine's ntdll exports wine_get_version; the system's ntdll does not.
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void reportCrashesWithoutBoxes() {
  // Kept by the programs this one starts, which inherit the error mode.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(reportCrash);
}

std::wstring wideFrom(const std::string& text, unsigned codePage) {
  // Empty input returns early because a zero length makes the conversion call fail. A failed
  // conversion also gives an empty string.
  if (text.empty()) return L"";
  int units = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
  return wide;
}

std::string ansiFrom(const std::wstring& text) {
  if (text.empty()) return "";
  // No flags are passed, so a letter the ANSI code page lacks becomes the default character
  // instead of failing the conversion.
  int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                  nullptr);
  std::string ansi(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &ansi[0], bytes, nullptr, nullptr);
  return ansi;
}

bool readFile(const std::wstring& path, std::string* bytes) {
  bytes->clear();
  // Sharing allows writers and deleters, so a file that another process still holds open can be
  // read.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<char> chunk(65536);
  DWORD got = 0;
  // Stops at end of file or at a failed read. The result is true once the file opened, with
  // whatever bytes were read by then.
  while (ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0)
    bytes->append(chunk.data(), got);
  CloseHandle(file);
  return true;
}

bool readFile(const std::string& ansiPath, std::string* bytes) { return readFile(wideFrom(ansiPath), bytes); }

namespace {

void removeTreeOnce(const std::wstring& dir) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = dir + L"\\" + name;
      const bool directory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // A link or junction is removed itself, not followed, so the walk never deletes anything
      // outside dir.
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (directory) RemoveDirectoryW(path.c_str());
        else DeleteFileW(path.c_str());
      } else if (directory) {
        removeTreeOnce(path);
      } else {
        // Clears the read-only attribute, which would make DeleteFileW fail.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(dir.c_str());
}

}  // namespace

bool removeTree(const std::wstring& dir) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    removeTreeOnce(dir);
    // Success means dir is gone. Up to 100 passes 50 ms apart, about five seconds, let entries
    // still in use be removed on a later pass.
    if (GetFileAttributesW(dir.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
    Sleep(50);
  }
  return false;
}

std::string todaySuffix() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  char text[32];
  // The date is in UTC, with fields unpadded.
  std::snprintf(text, sizeof text, "%u-%u-%u", now.wYear, now.wMonth, now.wDay);
  return text;
}

}  // namespace test_program
