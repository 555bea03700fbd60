// Started by the elevated-start test: writes its command line and its current
// directory into "marker.txt" in that directory, so the test sees what the
// shell handed over: as the ANSI functions give them (cmdline, cwd) and as
// the wide ones do, in UTF-8 (wcmdline, wcwd).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return "";
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &bytes[0], size, nullptr, nullptr);
  bytes.resize(static_cast<size_t>(size) - 1);
  return bytes;
}

}  // namespace

int main() {
  char directory[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof directory, directory);
  wchar_t wideDirectory[MAX_PATH] = L"";
  GetCurrentDirectoryW(MAX_PATH, wideDirectory);
  std::FILE* out = std::fopen("marker.txt.tmp", "wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "cmdline=%s\ncwd=%s\nwcmdline=%s\nwcwd=%s\n", GetCommandLineA(), directory,
               utf8(GetCommandLineW()).c_str(), utf8(wideDirectory).c_str());
  std::fclose(out);
  // Renamed only when complete, so the test never reads half a file.
  return MoveFileA("marker.txt.tmp", "marker.txt") ? 0 : 1;
}
