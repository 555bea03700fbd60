#pragma once
#include <windows.h>
#include <shellapi.h>

#include <cstdint>

// The shell request that starts `file` through the "runas" verb: zero-filled,
// no SEE_MASK flags, owned by `window` (may be null), shown normally. The
// texts are the Java strings' own UTF-16; `parameters` and `directory` may be
// null, meaning none.
SHELLEXECUTEINFOW elevatedRequest(HWND window, const wchar_t* file, const wchar_t* parameters,
                                  const wchar_t* directory);

// Hands the request to the shell once; non-zero when the shell started the file.
// The product calls ShellExecuteExW; tests link a recorder in its place.
BOOL submitShellRequest(SHELLEXECUTEINFOW* request);

// Builds the request and submits it; the shell shows its own error messages.
BOOL runElevated(HWND window, const wchar_t* file, const wchar_t* parameters, const wchar_t* directory);

// A window handle from Java: the jint's 32 bits, sign-extended to the handle's width.
inline HWND windowFromJava(int32_t handle) {
  return reinterpret_cast<HWND>(static_cast<INT_PTR>(handle));
}
