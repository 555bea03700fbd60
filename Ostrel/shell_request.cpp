/*
 * Passes the request unchanged to ShellExecuteExW and returns its answer.
 */
#include "elevated_start.h"

BOOL submitShellRequest(SHELLEXECUTEINFOW* request) {
  return ShellExecuteExW(request);
}
