// A misbehaving test program for the runner's own tests:
//   kit_crasher crash          crashes after the set-up every test program makes
//   kit_crasher crash-plain    crashes without it (the system's own handling)
//   kit_crasher hang PIDFILE   starts a second copy that hangs, writes its
//                              process id to PIDFILE, and hangs too
//   kit_crasher skip           says that every test was skipped
//   kit_crasher fail           says that a test failed and ends with 1
//   kit_crasher                the mode its file name ends with after a
//                              hyphen (a copy named x-fail.exe fails: a
//                              program of a kit folder's list gets no
//                              arguments from the runner), else ends with 0
// KIT_CRASHER_MODE, when set, is the mode whatever the arguments: a copy
// standing in for the runner itself gets the runner's arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "test_program.h"

namespace {

void crash() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

int hang(const char* pidFile) {
  if (pidFile != nullptr) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string commandLine = std::string("\"") + self + "\" hang";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
      std::printf("cannot start %s: error %lu\n", commandLine.c_str(), GetLastError());
      return 3;
    }
    std::FILE* out = std::fopen(pidFile, "w");
    if (out == nullptr) return 4;
    std::fprintf(out, "%lu\n", static_cast<unsigned long>(child.dwProcessId));
    std::fclose(out);
  }
  std::puts("hanging");
  std::fflush(stdout);
  Sleep(INFINITE);
  return 0;
}

// "fail" for a file named x-fail.exe; "" when the name has no such part.
std::string modeFromFileName() {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length == sizeof self) return "";
  std::string name(self, length);
  const size_t dot = name.rfind('.');
  const size_t hyphen = name.rfind('-');
  const size_t slash = name.find_last_of("\\/");
  if (hyphen == std::string::npos || dot == std::string::npos || hyphen > dot ||
      (slash != std::string::npos && hyphen < slash))
    return "";
  return name.substr(hyphen + 1, dot - hyphen - 1);
}

}  // namespace

int main(int argc, char** argv) {
  const char* forced = std::getenv("KIT_CRASHER_MODE");
  const std::string named = forced != nullptr ? forced : argc > 1 ? argv[1] : modeFromFileName();
  const char* mode = named.c_str();
  if (std::strcmp(mode, "crash") == 0) {
    test_program::reportCrashesWithoutBoxes();
    std::puts("about to crash");
    std::fflush(stdout);
    crash();
  } else if (std::strcmp(mode, "crash-plain") == 0) {
    crash();
  } else if (std::strcmp(mode, "hang") == 0) {
    return hang(argc > 2 ? argv[2] : nullptr);
  } else if (std::strcmp(mode, "skip") == 0) {
    std::printf("[  SKIPPED ] 1 test\n%sNeeds.Something: the machine lacks it\n", test_program::kEverySkipped);
    return test_program::kEverySkippedExitCode;
  } else if (std::strcmp(mode, "fail") == 0) {
    std::puts("[  FAILED  ] Planted.failure");
    return 1;
  }
  return 0;
}
