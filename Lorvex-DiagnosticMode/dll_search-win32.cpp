#include "dll_search.h"

#include <windows.h>

namespace lorvex {

// Looked up rather than imported: Windows 7 without its 2011 loader update
// has no SetDefaultDllDirectories, and an import would keep the launcher from
// starting there at all. kernel32 is loaded in every process, so asking for
// its handle loads nothing.
bool restrictDllSearchToSystem() {
  typedef BOOL(WINAPI * SetDefaultDllDirectoriesFunction)(DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == NULL) return false;
  SetDefaultDllDirectoriesFunction setDefaultDllDirectories =
      reinterpret_cast<SetDefaultDllDirectoriesFunction>(
          reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (setDefaultDllDirectories == NULL) return false;
  return setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
}

}  // namespace lorvex
