// Shows one message box, as the launcher does. Started with "--restrict" it
// first makes the launcher's own first call, which restricts the DLL search
// to the system directory (exit code 2 when that call is missing or fails).
#include <windows.h>

#include <string.h>

#include "dll_search.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) {
  if (strstr(arguments, "--restrict") != NULL && !lorvex::restrictDllSearchToSystem()) return 2;
  MessageBoxA(NULL, "probe", "Information", MB_OK | MB_ICONINFORMATION);
  return 0;
}
