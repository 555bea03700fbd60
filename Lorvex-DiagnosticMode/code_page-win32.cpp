// The launcher reaches every file through the ANSI functions, so the name of
// its working directory must be one the ANSI code page holds exactly. Boxes
// speak UTF-16, so what the system gave in the code page is converted for
// them here too.
#include "code_page.h"

#include <climits>
#include <cstring>

#include "boxes.h"
#include "texts.h"
#include "windows1252.h"

namespace lorvex {

namespace {

// The most UTF-16 units a path of Windows can have, with its terminator.
const DWORD kMaxWidePath = 32768;

// The working directory as Windows names it, in UTF-16 and of any length.
// kNameable (nothing read) when it can't be read: the readings that compose
// the paths then show their message, as they always did.
DirectoryName readWideWorkingDirectory(WideText& directory) {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  while (size > 0 && size <= kMaxWidePath) {
    wchar_t* units = directory.extend(size);
    if (units == nullptr) return DirectoryName::kOutOfMemory;
    const DWORD length = GetCurrentDirectoryW(size, units);
    if (length < size) {
      directory.truncate(length);
      return DirectoryName::kNameable;
    }
    // It grew between the two calls: try again with its new size.
    directory.truncate(0);
    if (length <= size) break;
    size = length;
  }
  directory.truncate(0);
  return DirectoryName::kNameable;
}

}  // namespace

// The flags catch the default character and look-alikes (best fit: a Polish
// L with stroke becoming L) where the code page reports them. UTF-8 and
// UTF-7 take neither the flag nor the report.
bool appendAsAnsi(Text& ansi, const WideText& wide) {
  const UINT codePage = GetACP();
  const bool utf = codePage == CP_UTF8 || codePage == CP_UTF7;
  const DWORD flags = utf ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL replaced = FALSE;
  BOOL* const report = utf ? nullptr : &replaced;
  const int units = static_cast<int>(wide.size());
  const int bytes =
      WideCharToMultiByte(CP_ACP, flags, wide.data(), units, nullptr, 0, nullptr, report);
  if (bytes <= 0 || replaced) return false;
  char* buffer = ansi.extend(static_cast<std::size_t>(bytes));
  return buffer != nullptr &&
         WideCharToMultiByte(CP_ACP, flags, wide.data(), units, buffer, bytes, nullptr,
                             report) == bytes &&
         !replaced;
}

bool appendFromAnsi(WideText& text, const char* bytes, std::size_t count, DWORD flags) {
  if (count == 0) return !text.failed();
  if (count > INT_MAX) return false;
  const int byteCount = static_cast<int>(count);
  const int units = MultiByteToWideChar(CP_ACP, flags, bytes, byteCount, nullptr, 0);
  if (units <= 0) return false;
  const std::size_t start = text.size();
  wchar_t* buffer = text.extend(static_cast<std::size_t>(units));
  if (buffer == nullptr) return false;
  if (MultiByteToWideChar(CP_ACP, flags, bytes, byteCount, buffer, units) != units) {
    text.truncate(start);
    return false;
  }
  return true;
}

// The conversion can't fail for a text of the code page; if it did all the
// same, the bytes are taken as Windows-1252 rather than dropped.
bool appendAnsi(WideText& text, const char* ansi) {
  return appendFromAnsi(text, ansi, std::strlen(ansi), 0) ||
         appendWindows1252(text, ansi);
}

// No character is replaced on the way into the code page, and the way back
// gives every unit again. The round trip is the proof; the flags only tell
// early.
DirectoryName holdsExactly(const WideText& wide) {
  Text ansi;
  WideText back;
  const bool converted = appendAsAnsi(ansi, wide) &&
                         appendFromAnsi(back, ansi.data(), ansi.size(), MB_ERR_INVALID_CHARS);
  if (ansi.failed() || back.failed()) return DirectoryName::kOutOfMemory;
  const bool same = converted && back.size() == wide.size() &&
                    std::memcmp(back.data(), wide.data(), wide.size() * sizeof(wchar_t)) == 0;
  return same ? DirectoryName::kNameable : DirectoryName::kUnnameable;
}

// Every path of the run lies below the working directory and goes through
// the ANSI functions, which give "?" for a letter the code page lacks. A
// directory whose name it can't hold gets one message that says why,
// before anything is created, traced or started (the Java runtime could not
// run from there either).
DirectoryName checkWorkingDirectoryName() {
  WideText directory;
  DirectoryName name = readWideWorkingDirectory(directory);
  if (name != DirectoryName::kNameable || directory.size() == 0) return name;
  name = holdsExactly(directory);
  if (name != DirectoryName::kUnnameable) return name;
  return showError(kMessageUnnameableDirectory, directory) ? DirectoryName::kUnnameable
                                                          : DirectoryName::kOutOfMemory;
}

}  // namespace lorvex
