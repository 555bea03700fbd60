// Stands in for a test program (or a kit's run) in the check of the rerun
// rule of scripts/wine-run and scripts/run-kit. Each run appends one line to
// COUNTFILE, so the check can tell how often the script started it, and then
// does what the MODE for this run says: the first MODE on the first run, the
// second on the second, the last one on every later run.
//
//   rerun_probe COUNTFILE MODE...
//
//   pass       ends with 0
//   fail       a test failure of the program's own: output, exit code 1
//   skip       every test skipped: output, exit code 77
//   fault-teb  the line by which Wine tells that it could not set up a
//              process (the program's child, say) on stderr, exit code 1
//   fault-x11  the lines of Wine's X11 driver losing a window, exit code 1
//   noise      the fault-teb line, but the program passes: exit code 0
#include <cstdio>
#include <cstring>

namespace {

int runsSoFar(const char* countFile) {
  std::FILE* file = std::fopen(countFile, "a+");
  if (file == nullptr) return -1;
  std::fputs("run\n", file);
  std::fflush(file);
  std::rewind(file);
  int runs = 0;
  for (int c; (c = std::fgetc(file)) != EOF;) runs += c == '\n';
  std::fclose(file);
  return runs;
}

const char kTebFault[] =
    "0024:err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018\n";
const char kX11Fault[] =
    "X Error of failed request:  BadWindow (invalid Window parameter)\n"
    "  Major opcode of failed request:  10 (X_UnmapWindow)\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: rerun_probe COUNTFILE MODE...\n", stderr);
    return 2;
  }
  const int run = runsSoFar(argv[1]);
  if (run < 1) {
    std::fprintf(stderr, "rerun_probe: cannot append to %s\n", argv[1]);
    return 2;
  }
  const int modes = argc - 2;
  const char* mode = argv[2 + (run <= modes ? run - 1 : modes - 1)];
  std::printf("rerun_probe: run %d: %s\n", run, mode);
  std::fflush(stdout);
  if (std::strcmp(mode, "pass") == 0) return 0;
  if (std::strcmp(mode, "fail") == 0) return 1;
  if (std::strcmp(mode, "skip") == 0) return 77;
  if (std::strcmp(mode, "fault-teb") == 0 || std::strcmp(mode, "noise") == 0) {
    std::fputs(kTebFault, stderr);
    return mode[0] == 'n' ? 0 : 1;
  }
  if (std::strcmp(mode, "fault-x11") == 0) {
    std::fputs(kX11Fault, stderr);
    return 1;
  }
  std::fprintf(stderr, "rerun_probe: unknown mode %s\n", mode);
  return 2;
}
