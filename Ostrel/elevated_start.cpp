/*
 * Fills a SHELLEXECUTEINFOW that asks the shell to start a file through the "runas" verb, then
 * hands it to submitShellRequest, which is linked separately so tests can record the request
 * instead.
 */
#include "elevated_start.h"

SHELLEXECUTEINFOW elevatedRequest(HWND window, const wchar_t* file, const wchar_t* parameters,
                                  const wchar_t* directory) {
  // The braces zero every field not set below, such as hInstApp, lpIDList and hProcess; the tests
  // check that they stay zero.
  SHELLEXECUTEINFOW request{};
  request.cbSize = sizeof request;
  request.fMask = 0;  // no process handle asked for: the caller never waits
  request.hwnd = window;
  request.lpVerb = L"runas";
  request.lpFile = file;
  request.lpParameters = parameters;
  request.lpDirectory = directory;
  request.nShow = SW_SHOWNORMAL;
  return request;
}

BOOL runElevated(HWND window, const wchar_t* file, const wchar_t* parameters, const wchar_t* directory) {
  SHELLEXECUTEINFOW request = elevatedRequest(window, file, parameters, directory);
  // The request only points at the caller's strings, so they must stay valid until submission
  // returns.
  return submitShellRequest(&request);
}
