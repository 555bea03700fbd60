// One function of the thread runtime (winpthreads' clock_gettime), which
// brings libpthread.a's thread code with it.
#include <time.h>

extern "C" long long plantedSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec;
}
