// What a Windows test program knows about where it runs: the folder it was
// started from (its fixtures and the files under test lie beside it, in the
// build tree as in the test kit), and whether the system under it is Wine.
#pragma once

#include <string>

namespace test_program {

// The full path of the file `name` in this program's own folder, in the ANSI
// code page (the tests use the ANSI functions, as the deliverables do). Ends
// the program with a message when that folder has no ANSI spelling.
std::string besideSelf(const std::string& name);

// True under Wine (its ntdll exports wine_get_version), false on Windows.
// Tests that Wine passes only with a weaker check ask this, so that on
// Windows they check what Windows does.
bool runningUnderWine();

// Text in the ANSI code page (or another one) as UTF-16, and back.
std::wstring wideFrom(const std::string& text, unsigned codePage = 0 /* CP_ACP */);
std::string ansiFrom(const std::wstring& text);

// The file's bytes, read while other programs may hold it open for anything;
// false, with `bytes` empty, when it can't be opened.
bool readFile(const std::wstring& path, std::string* bytes);
bool readFile(const std::string& ansiPath, std::string* bytes);

// Removes the folder and all it holds, through the wide functions (names the
// ANSI code page lacks letters for included). A reparse point, such as a
// directory junction, is removed as a link and never entered: what it points
// to stays untouched. A program that has just ended (its console) may hold a
// handle in the folder for a moment, so it tries again for up to 5 s. True
// when the folder is gone.
bool removeTree(const std::wstring& dir);

// Today's date in UTC as the launcher's diagnostic logs end their names:
// year-month-day in decimal, without leading zeros (2027-1-5).
std::string todaySuffix();

// The exit code of a test program in which every test that ran was skipped;
// CTest and the kit's runner report the program as skipped. The program's
// last line of output then starts with kEverySkipped, followed by the reason
// of the first skipped test.
constexpr int kEverySkippedExitCode = 77;
constexpr char kEverySkipped[] = "every test skipped: ";

// No error box of the system for this process and the programs it starts
// (a crash, a missing DLL, a drive without a disk), and a crash that ends
// the process prints its exception code and address on stderr first.
void reportCrashesWithoutBoxes();

}  // namespace test_program
