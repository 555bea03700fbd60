// Prints the style and extended style words of a window, given by its
// handle as Java holds it (a decimal int), as two hexadecimal numbers:
// "14CF0000 00000100". The Java checks read through it what no plain Java
// can see: the maximize box and the topmost band. Exit code 1 when the
// handle is no window, 2 for a wrong call.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_style HWND\n");
    return 2;
  }
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(argv[1], &end, 10);
  if (errno != 0 || end == argv[1] || *end != '\0' || value < INT32_MIN || value > UINT32_MAX) {
    std::fprintf(stderr, "window_style: not a window handle: %s\n", argv[1]);
    return 2;
  }
  // Window handles are 32 bits wide in every process; a 64-bit handle is the
  // 32-bit one widened with its sign.
  HWND window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<LONG>(value)));
  if (!IsWindow(window)) {
    std::fprintf(stderr, "window_style: %s is no window\n", argv[1]);
    return 1;
  }
  std::printf("%08lX %08lX\n", static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE)));
  return 0;
}
