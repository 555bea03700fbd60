// Lorvex.exe: the diagnostic-mode launcher of the portable installation.
#include <windows.h>

#include "dll_search.h"
#include "launcher.h"

// The DLL search is restricted first of all, before anything (a message box)
// can load a DLL on demand from the installation folder. The argument text
// comes from GetCommandLineA rather than from the runtime's start-up, which
// cuts a program name holding bytes of 0x80 or above.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  lorvex::restrictDllSearchToSystem();
  return lorvex::runLauncher(lorvex::processArgumentText());
}
