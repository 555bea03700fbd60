// The ANSI code page and the names the system gives: conversions between it
// and UTF-16, whether it holds a text exactly, and the check of the working
// directory's name that comes before every other step of the run.
#ifndef LORVEX_CODE_PAGE_H
#define LORVEX_CODE_PAGE_H

#include <windows.h>

#include <cstddef>

#include "text.h"

namespace lorvex {

enum class DirectoryName { kNameable, kUnnameable, kOutOfMemory };

// The text's bytes in the ANSI code page, appended to `ansi`; false when the
// conversion failed or had to replace a character, where the code page
// reports that.
bool appendAsAnsi(Text& ansi, const WideText& wide);

// Bytes of the ANSI code page appended to `text` in UTF-16; false when they
// don't convert (with MB_ERR_INVALID_CHARS in `flags`, a byte sequence the
// code page doesn't define) or memory failed, and `text` is as it was.
bool appendFromAnsi(WideText& text, const char* bytes, std::size_t count, DWORD flags);

// What the system gave in the ANSI code page, as UTF-16 for a box; false only
// when memory failed.
bool appendAnsi(WideText& text, const char* ansi);

// Whether the ANSI code page holds the text exactly: kNameable when it does,
// kUnnameable when not, kOutOfMemory when that can't be told.
DirectoryName holdsExactly(const WideText& wide);

// The working directory's name as Windows gives it, checked against the ANSI
// code page. kUnnameable once the box that says so was shown; kNameable also
// when the directory can't be read here (the later readings show their own
// message).
DirectoryName checkWorkingDirectoryName();

}  // namespace lorvex

#endif
