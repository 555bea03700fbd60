/*
 * Hooks the library's imports of the advapi32 registry functions, so that each call is recorded in
 * calls and passed on to the real function. Keys that are opened successfully go into openKeys,
 * and closeHook takes them out again; TearDown checks that none remain. failRegistryCall arms a
 * single injected failure, which failOrCall uses up. SetUp installs the hooks, makes a per-test
 * scratch key and resets all three pieces of shared state. The remaining helpers read and write
 * that key directly through the registry API.
 */
#include "registry_fixture.h"

#include <set>

// Shared by every test; SetUp clears it after it has made the scratch key.
std::vector<RegistryCall> calls;

namespace {

// A multiset counts each successful open, so a handle value that was handed out twice needs two
// closes before it is gone.
std::multiset<uintptr_t> openKeys;

// Only one failure can be armed at a time; a new failRegistryCall replaces it.
struct Injected {
  std::string function;
  int callsLeft = 0;
  LONG status = ERROR_SUCCESS;
} injected;

void record(const char* function, HKEY key, const char* path = nullptr, REGSAM access = 0) {
  calls.push_back({function, bits(key), path ? path : "", {}, access, 0, {}});
}

void recordWide(const char* function, HKEY key, const wchar_t* path, REGSAM access = 0) {
  calls.push_back({function, bits(key), "", path ? std::u16string(path, path + wcslen(path)) : u"", access, 0, {}});
}

// The injected status when this call is the one to fail, else what the
// real function gives.
template <typename Call>
LONG failOrCall(const char* function, Call call) {
  // The counter drops only on calls to the armed function. Example: for ("RegEnumValueW", 2), the
  // first call drops callsLeft to 1 and runs for real, and the second drops it to 0 and returns
  // the status. callsLeft then stays 0, so later calls pass through. An nth of 0 never fails.
  if (injected.callsLeft == 0 || injected.function != function || --injected.callsLeft != 0) return call();
  return injected.status;
}

LONG opened(LONG status, PHKEY result) {
  // Only a key that was really opened is tracked; an injected failure never reaches the real open,
  // so it adds nothing.
  if (status == ERROR_SUCCESS) openKeys.insert(bits(*result));
  return status;
}

LONG WINAPI openHook(HKEY key, LPCSTR path, DWORD options, REGSAM access, PHKEY result) {
  // Recorded before the call, so a call that was made to fail still appears in calls.
  record("RegOpenKeyExA", key, path, access);
  return failOrCall("RegOpenKeyExA", [&] { return opened(RegOpenKeyExA(key, path, options, access, result), result); });
}

LONG WINAPI openWideHook(HKEY key, LPCWSTR path, DWORD options, REGSAM access, PHKEY result) {
  recordWide("RegOpenKeyExW", key, path, access);
  return failOrCall("RegOpenKeyExW", [&] { return opened(RegOpenKeyExW(key, path, options, access, result), result); });
}

LONG WINAPI createHook(HKEY key, LPCSTR path, DWORD reserved, LPSTR cls, DWORD options, REGSAM access,
                       LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
  record("RegCreateKeyExA", key, path, access);
  return failOrCall("RegCreateKeyExA", [&] {
    return opened(RegCreateKeyExA(key, path, reserved, cls, options, access, security, result, disposition), result);
  });
}

// closeHook bypasses failOrCall, which is why RegCloseKey can't be made to fail.
LONG WINAPI closeHook(HKEY key) {
  record("RegCloseKey", key);
  auto found = openKeys.find(bits(key));
  // Closing a handle the library never opened, such as a predefined root, fails the test. The real
  // RegCloseKey is skipped in that case.
  if (found == openKeys.end()) {
    ADD_FAILURE() << "RegCloseKey of a key the library did not open: " << std::hex << bits(key);
    return ERROR_INVALID_HANDLE;
  }
  openKeys.erase(found);
  return RegCloseKey(key);
}

LONG WINAPI enumKeyWideHook(HKEY key, DWORD index, LPWSTR name, LPDWORD length, LPDWORD reserved, LPWSTR cls,
                            LPDWORD classLength, PFILETIME written) {
  record("RegEnumKeyExW", key);
  return failOrCall("RegEnumKeyExW",
                    [&] { return RegEnumKeyExW(key, index, name, length, reserved, cls, classLength, written); });
}

LONG WINAPI enumValueWideHook(HKEY key, DWORD index, LPWSTR name, LPDWORD length, LPDWORD reserved, LPDWORD type,
                              LPBYTE data, LPDWORD size) {
  record("RegEnumValueW", key);
  return failOrCall("RegEnumValueW",
                    [&] { return RegEnumValueW(key, index, name, length, reserved, type, data, size); });
}

LONG WINAPI queryWideHook(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  recordWide("RegQueryValueExW", key, name);
  return failOrCall("RegQueryValueExW", [&] { return RegQueryValueExW(key, name, reserved, type, data, size); });
}

LONG WINAPI queryHook(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  record("RegQueryValueExA", key, name);
  return failOrCall("RegQueryValueExA", [&] { return RegQueryValueExA(key, name, reserved, type, data, size); });
}

// Wine's RegSetValueExA stores a terminator after string data whatever the
// count says, so type and count are checked here, at the call (and, on
// Windows, in the registry too).
LONG WINAPI setHook(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  record("RegSetValueExA", key, name);
  // The byte count is kept exactly as passed, with no terminator added, so tests can see what the
  // library itself asked to store.
  calls.back().type = type;
  calls.back().data.assign(reinterpret_cast<const char*>(data), size);
  return failOrCall("RegSetValueExA", [&] { return RegSetValueExA(key, name, reserved, type, data, size); });
}

LONG WINAPI deleteValueHook(HKEY key, LPCSTR name) {
  record("RegDeleteValueA", key, name);
  return failOrCall("RegDeleteValueA", [&] { return RegDeleteValueA(key, name); });
}

LONG WINAPI deleteValueWideHook(HKEY key, LPCWSTR name) {
  recordWide("RegDeleteValueW", key, name);
  return failOrCall("RegDeleteValueW", [&] { return RegDeleteValueW(key, name); });
}

LONG WINAPI deleteKeyHook(HKEY key, LPCSTR path) {
  record("RegDeleteKeyA", key, path);
  return failOrCall("RegDeleteKeyA", [&] { return RegDeleteKeyA(key, path); });
}

LONG WINAPI deleteKeyWideHook(HKEY key, LPCWSTR path) {
  recordWide("RegDeleteKeyW", key, path);
  return failOrCall("RegDeleteKeyW", [&] { return RegDeleteKeyW(key, path); });
}

// Every function must be imported but RegQueryValueExA, which only names in
// a multi-byte code page need (and the tests that count it check).
const struct {
  const char* name;
  // SetUp installs one hook from each entry into the library's import table for advapi32.dll.
  void* hook;
} hookedFunctions[] = {
    {"RegOpenKeyExA", reinterpret_cast<void*>(openHook)},
    {"RegOpenKeyExW", reinterpret_cast<void*>(openWideHook)},
    {"RegCreateKeyExA", reinterpret_cast<void*>(createHook)},
    {"RegCloseKey", reinterpret_cast<void*>(closeHook)},
    {"RegEnumKeyExW", reinterpret_cast<void*>(enumKeyWideHook)},
    {"RegEnumValueW", reinterpret_cast<void*>(enumValueWideHook)},
    {"RegQueryValueExW", reinterpret_cast<void*>(queryWideHook)},
    {"RegQueryValueExA", reinterpret_cast<void*>(queryHook)},
    {"RegSetValueExA", reinterpret_cast<void*>(setHook)},
    {"RegDeleteValueA", reinterpret_cast<void*>(deleteValueHook)},
    {"RegDeleteValueW", reinterpret_cast<void*>(deleteValueWideHook)},
    {"RegDeleteKeyA", reinterpret_cast<void*>(deleteKeyHook)},
    {"RegDeleteKeyW", reinterpret_cast<void*>(deleteKeyWideHook)},
};

}  // namespace

std::size_t keysLeftOpen() { return openKeys.size(); }

void failRegistryCall(const std::string& function, int nth, LONG status) { injected = {function, nth, status}; }

// The hooks go in before anything else. All but RegQueryValueExA must actually be installed.
void RegistryKeyTest::SetUp() {
  ASSERT_NE(kelbrinModule(), nullptr);
  for (const auto& f : hookedFunctions) {
    hooks_.push_back(std::make_unique<ImportHook>(kelbrinModule(), "advapi32.dll", f.name, f.hook));
    if (std::string(f.name) != "RegQueryValueExA") {
      ASSERT_TRUE(hooks_.back()->installed()) << f.name;
    }
  }
  // The process id and test name make each scratch key distinct across tests and across processes
  // running side by side.
  scratch_ = "Software\\KelbrinTests-" + std::to_string(GetCurrentProcessId()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name();
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, scratch_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // Resets whatever an earlier test left in the shared state, so each test starts with no calls,
  // no open keys and no armed failure.
  calls.clear();
  openKeys.clear();
  injected = {};
}

void RegistryKeyTest::TearDown() {
  // The hooks come out before the checks and cleanup, so the deletions below are not recorded.
  hooks_.clear();
  EXPECT_TRUE(openKeys.empty()) << openKeys.size() << " keys left open";
  EXPECT_EQ(jvm.unreleasedStrings(), 0);
  // The scratch key's contents first, then the key itself.
  RegDeleteTreeA(HKEY_CURRENT_USER, scratch_.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, scratch_.c_str());
}

// An empty below is the scratch key itself; otherwise the path is joined with a backslash.
jobject RegistryKeyTest::key(const std::string& below) {
  return jvm.registryKey((below.empty() ? scratch_ : scratch_ + "\\" + below).c_str(), hkcu);
}

jobject RegistryKeyTest::key16(const std::u16string& below) {
  jobject k = key();
  // The scratch name is widened byte by byte, which is exact only because it is ASCII. The path
  // field is then replaced with Java text.
  jvm.setField(k, "path",
               static_cast<jobject>(jvm.utf16String(std::u16string(scratch_.begin(), scratch_.end()) + u"\\" + below)));
  return k;
}

int RegistryKeyTest::count(const char* function) const {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const RegistryCall& c) { return c.function == function; }));
}

std::vector<std::string> RegistryKeyTest::pathsOf(const char* function) const {
  std::vector<std::string> paths;
  for (const RegistryCall& c : calls)
    if (c.function == function) paths.push_back(c.path);
  return paths;
}

std::vector<std::u16string> RegistryKeyTest::widePathsOf(const char* function) const {
  std::vector<std::u16string> paths;
  for (const RegistryCall& c : calls)
    if (c.function == function) paths.push_back(c.wide);
  return paths;
}

// Goes through the ANSI functions with this program's own handle. Missing keys on the path are
// created. A failing ASSERT returns before the write.
void RegistryKeyTest::writeRaw(const char* name, DWORD type, const std::string& bytes, const std::string& below) {
  HKEY key;
  const std::string path = below.empty() ? scratch_ : scratch_ + "\\" + below;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void RegistryKeyTest::createRaw(const std::string& below) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (scratch_ + "\\" + below).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

bool RegistryKeyTest::rawKeyExists(const std::string& below) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, (scratch_ + "\\" + below).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

DWORD RegistryKeyTest::rawType(const char* name) {
  DWORD type = REG_NONE;
  // RRF_RT_ANY accepts every type. RRF_NOEXPAND reports REG_EXPAND_SZ as stored instead of
  // expanding it. Null data and size ask for the type alone.
  if (RegGetValueA(HKEY_CURRENT_USER, scratch_.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, nullptr) !=
      ERROR_SUCCESS)
    return REG_NONE;
  return type;
}

std::wstring RegistryKeyTest::rawWide(const wchar_t* name) {
  HKEY key;
  std::wstring data;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, scratch_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return data;
  DWORD size = 0;
  // A first query for the size, then the read. The division rounds down: 8 bytes of "abc" plus
  // terminator give 4 characters, and 7 bytes give 3.
  if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    data.resize(size / sizeof(wchar_t));
    RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data[0]), &size);
  }
  RegCloseKey(key);
  return data;
}

std::wstring RegistryKeyTest::wideKeyPath(const std::u16string& below) {
  std::wstring path(scratch_.begin(), scratch_.end());
  // The same byte-by-byte widening as key16; an empty below adds nothing, leaving the scratch key.
  if (!below.empty()) path += L"\\" + std::wstring(below.begin(), below.end());
  return path;
}

void RegistryKeyTest::writeWideBytes(const std::u16string& below, const std::u16string& name, DWORD type,
                                     const void* data, DWORD size) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, wideKeyPath(below).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, reinterpret_cast<const wchar_t*>(name.c_str()), 0, type,
                           static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void RegistryKeyTest::writeWide(const std::u16string& below, const std::u16string& name, const std::u16string& data,
                                DWORD type) {
  // The +1 counts the terminator: "abc" is stored as 8 bytes.
  writeWideBytes(below, name, type, data.c_str(), static_cast<DWORD>((data.size() + 1) * sizeof(char16_t)));
}

bool RegistryKeyTest::wideValueExists(const std::u16string& below, const std::u16string& name) {
  // Any type counts, and only the status is checked; no data are read.
  return RegGetValueW(HKEY_CURRENT_USER, wideKeyPath(below).c_str(), reinterpret_cast<const wchar_t*>(name.c_str()),
                      RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool RegistryKeyTest::wideKeyExists(const std::u16string& below) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, wideKeyPath(below).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}
