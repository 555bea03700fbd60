// A test build of the launcher: the launcher's own run, with import hooks
// that let a test watch and steer the system calls it makes. The hooks
// patch this program's own import address table at its start, so every
// call of the launcher's code goes through them; the run itself is the
// deliverable's, object for object. Environment variables choose them:
//   LORVEX_HOOK_REPORT              a file that gets a record of each write
//                                   to the two logs, and of each directory
//                                   the look hook made: "<kind> <count>\n",
//                                   the bytes, "\n" (kinds: trace,
//                                   diagnostic, appeared)
//   LORVEX_HOOK_DIRECTORY_APPEARS   when set, a path that GetFileAttributesA
//                                   finds missing is made a directory right
//                                   after the look, as another launcher
//                                   started at the same moment could
//   LORVEX_HOOK_REFUSE_MEMORY_AFTER a trace line: once it was written,
//                                   every allocation fails
//   LORVEX_HOOK_FILE_MUTEX          a named mutex held around each file
//                                   creation and each write, so that
//                                   launchers that share it never write at
//                                   the same moment
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dll_search.h"
#include "import_hook.h"
#include "launcher.h"

namespace {

enum class Kind { kOther, kTrace, kDiagnostic };

struct Hooks {
  HANDLE report = INVALID_HANDLE_VALUE;
  bool directoryAppears = false;
  std::string refuseMemoryAfter;
  bool refusingMemory = false;
  HANDLE fileMutex = nullptr;
  // The logs' handles, as CreateFileA gave them.
  HANDLE trace = INVALID_HANDLE_VALUE;
  HANDLE diagnostic = INVALID_HANDLE_VALUE;

  decltype(&WriteFile) writeFile = nullptr;
  decltype(&CreateFileA) createFileA = nullptr;
  decltype(&GetFileAttributesA) getFileAttributesA = nullptr;
  void* (*realloc)(void*, size_t) = nullptr;
  void* (*malloc)(size_t) = nullptr;
};

Hooks hooks;

std::string variable(const char* name) {
  char value[1024];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// Without allocating: the report goes on while memory is refused.
void report(const char* kind, const void* bytes, DWORD count) {
  if (hooks.report == INVALID_HANDLE_VALUE) return;
  char head[64];
  const int length = std::snprintf(head, sizeof head, "%s %lu\n", kind,
                                   static_cast<unsigned long>(count));
  DWORD written = 0;
  hooks.writeFile(hooks.report, head, static_cast<DWORD>(length), &written, nullptr);
  hooks.writeFile(hooks.report, bytes, count, &written, nullptr);
  hooks.writeFile(hooks.report, "\n", 1, &written, nullptr);
}

bool endsWith(const char* text, const char* end) {
  const size_t length = std::strlen(text), endLength = std::strlen(end);
  return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

class HeldMutex {
 public:
  HeldMutex() {
    if (hooks.fileMutex != nullptr) WaitForSingleObject(hooks.fileMutex, INFINITE);
  }
  ~HeldMutex() {
    if (hooks.fileMutex != nullptr) ReleaseMutex(hooks.fileMutex);
  }
};

HANDLE WINAPI hookedCreateFileA(LPCSTR name, DWORD access, DWORD share,
                                LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                DWORD flags, HANDLE templateFile) {
  HANDLE file;
  {
    HeldMutex held;
    file = hooks.createFileA(name, access, share, security, disposition, flags, templateFile);
  }
  const DWORD error = GetLastError();
  if (endsWith(name, "\\Zantiq-Portable-DiagnosticMode.log")) hooks.trace = file;
  if (std::strstr(name, "\\diagnostic.log.") != nullptr) hooks.diagnostic = file;
  SetLastError(error);
  return file;
}

// A trace line's text, written alone or with its line end after it.
bool isTraceOf(const std::string& line, const void* bytes, DWORD count) {
  const bool text = count >= line.size() && std::memcmp(bytes, line.data(), line.size()) == 0;
  const char* rest = static_cast<const char*>(bytes) + line.size();
  return text && (count == line.size() ||
                  (count == line.size() + 2 && std::memcmp(rest, "\r\n", 2) == 0));
}

BOOL WINAPI hookedWriteFile(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written,
                            LPOVERLAPPED overlapped) {
  BOOL result;
  {
    HeldMutex held;
    result = hooks.writeFile(file, bytes, count, written, overlapped);
  }
  const DWORD error = GetLastError();
  if (file == hooks.trace) {
    report("trace", bytes, count);
    if (!hooks.refuseMemoryAfter.empty() && isTraceOf(hooks.refuseMemoryAfter, bytes, count))
      hooks.refusingMemory = true;
  } else if (file == hooks.diagnostic) {
    report("diagnostic", bytes, count);
  }
  SetLastError(error);
  return result;
}

DWORD WINAPI hookedGetFileAttributesA(LPCSTR path) {
  const DWORD attributes = hooks.getFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES || !hooks.directoryAppears) return attributes;
  const DWORD error = GetLastError();
  if (CreateDirectoryA(path, nullptr)) report("appeared", path, std::strlen(path));
  SetLastError(error);
  return attributes;
}

void* hookedRealloc(void* block, size_t size) {
  return hooks.refusingMemory ? nullptr : hooks.realloc(block, size);
}

void* hookedMalloc(size_t size) { return hooks.refusingMemory ? nullptr : hooks.malloc(size); }

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  lorvex::restrictDllSearchToSystem();
  const std::string reportPath = variable("LORVEX_HOOK_REPORT");
  if (!reportPath.empty()) {
    hooks.report = CreateFileA(reportPath.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  hooks.directoryAppears = !variable("LORVEX_HOOK_DIRECTORY_APPEARS").empty();
  hooks.refuseMemoryAfter = variable("LORVEX_HOOK_REFUSE_MEMORY_AFTER");
  const std::string mutexName = variable("LORVEX_HOOK_FILE_MUTEX");
  if (!mutexName.empty()) hooks.fileMutex = CreateMutexA(nullptr, FALSE, mutexName.c_str());

  const HMODULE self = GetModuleHandleA(nullptr);
  static ImportHook writeFileHook(self, "kernel32.dll", "WriteFile",
                              reinterpret_cast<void*>(&hookedWriteFile));
  static ImportHook createFileHook(self, "kernel32.dll", "CreateFileA",
                               reinterpret_cast<void*>(&hookedCreateFileA));
  static ImportHook attributesHook(self, "kernel32.dll", "GetFileAttributesA",
                               reinterpret_cast<void*>(&hookedGetFileAttributesA));
  static ImportHook reallocHook(self, "msvcrt.dll", "realloc",
                            reinterpret_cast<void*>(&hookedRealloc));
  static ImportHook mallocHook(self, "msvcrt.dll", "malloc",
                               reinterpret_cast<void*>(&hookedMalloc));
  for (const ImportHook* hook :
       {&writeFileHook, &createFileHook, &attributesHook, &reallocHook, &mallocHook}) {
    if (!hook->installed()) {
      MessageBoxA(nullptr, "an import to hook is missing", "lorvex_hooked", MB_OK);
      return 3;
    }
  }
  hooks.writeFile = reinterpret_cast<decltype(&WriteFile)>(writeFileHook.original());
  hooks.createFileA = reinterpret_cast<decltype(&CreateFileA)>(createFileHook.original());
  hooks.getFileAttributesA =
      reinterpret_cast<decltype(&GetFileAttributesA)>(attributesHook.original());
  hooks.realloc = reinterpret_cast<void* (*)(void*, size_t)>(reallocHook.original());
  hooks.malloc = reinterpret_cast<void* (*)(size_t)>(mallocHook.original());

  return lorvex::runLauncher(lorvex::processArgumentText());
}
