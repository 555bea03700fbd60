// Stands in for a DLL that someone placed in an installation folder: as it
// is loaded it writes the loading program's path into "<its own path>.loaded",
// then refuses to stay, so that the process goes on without it.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char marker[MAX_PATH + 16];
  char program[MAX_PATH];
  DWORD length = GetModuleFileNameA(self, marker, MAX_PATH);
  DWORD programLength = GetModuleFileNameA(NULL, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || programLength >= MAX_PATH) return FALSE;
  lstrcpyA(marker + length, ".loaded");
  HANDLE file = CreateFileA(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, program, programLength, &written, NULL);
    CloseHandle(file);
  }
  return FALSE;
}
