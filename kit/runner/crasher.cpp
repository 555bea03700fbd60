// A misbehaving test program for the runner's own tests:
//   kit_crasher crash          crashes after the set-up every test program makes
//   kit_crasher crash-plain    crashes without it (the system's own handling)
//   kit_crasher hang PIDFILE   starts a second copy that hangs, writes its
//                              process id to PIDFILE, and hangs too
//   kit_crasher skip           says that every test was skipped
//   kit_crasher                ends with 0
#include <windows.h>

#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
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
  }
  return 0;
}
