// The registry natives' test fixture: a scratch key below HKEY_CURRENT_USER
// for each test, and import hooks on the library's registry calls that
// record what reaches each call, check that every key the library opens is
// closed again, and make a chosen call fail on request.
#ifndef KELBRIN_TESTS_REGISTRY_FIXTURE_H
#define KELBRIN_TESTS_REGISTRY_FIXTURE_H

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "import_hook.h"
#include "kelbrin_host.h"

using Names = std::vector<std::optional<std::string>>;
using Names16 = std::vector<std::optional<std::u16string>>;

constexpr jint hkcu = static_cast<jint>(0x80000001u);

inline uintptr_t bits(HKEY key) { return reinterpret_cast<uintptr_t>(key); }

// What reached one registry call of the library.
struct RegistryCall {
  std::string function;
  uintptr_t key;
  std::string path;     // the subkey or value name of an ANSI function
  std::u16string wide;  // the subkey or value name of a wide function
  REGSAM access;
  DWORD type;
  std::string data;  // RegSetValueExA: the bytes by the byte count given
};

// Every registry call of the library since the last clear, in order.
extern std::vector<RegistryCall> calls;

// Keys the library opened and has not closed yet.
std::size_t keysLeftOpen();

// Makes the nth call from now on (1: the next one) of the library's
// registry function `function` (as imported, e.g. "RegEnumValueW") answer
// `status` without doing anything. RegCloseKey can't be made to fail.
void failRegistryCall(const std::string& function, int nth, LONG status);

class RegistryKeyTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A RegistryKey for the scratch key or a key below it.
  jobject key(const std::string& below = "");
  // A RegistryKey whose path below the scratch key is Java text.
  jobject key16(const std::u16string& below);

  jstring s(const char* text) { return jvm.string(text); }
  jstring s16(const std::u16string& text) { return jvm.utf16String(text); }

  int count(const char* function) const;
  // The names the library's calls of one function were given, in order.
  std::vector<std::string> pathsOf(const char* function) const;
  std::vector<std::u16string> widePathsOf(const char* function) const;

  // Values and keys as the client's old ANSI code wrote them: bytes through
  // the ANSI functions.
  void writeRaw(const char* name, DWORD type, const std::string& bytes, const std::string& below = "");
  void createRaw(const std::string& below);
  bool rawKeyExists(const std::string& below);
  // The value's type, or REG_NONE when it doesn't exist.
  DWORD rawType(const char* name);
  // The value's bytes exactly as the registry holds them, read in UTF-16
  // with nothing added: an odd count shows as a missing last character.
  std::wstring rawWide(const wchar_t* name);

  // Keys and values as other programs store them: through the wide
  // functions, in UTF-16. An empty `below` is the scratch key itself. The
  // data are stored with their terminator.
  std::wstring wideKeyPath(const std::u16string& below);
  void writeWide(const std::u16string& below, const std::u16string& name, const std::u16string& data,
                 DWORD type = REG_SZ);
  // Data stored by the exact byte count given.
  void writeWideBytes(const std::u16string& below, const std::u16string& name, DWORD type, const void* data,
                      DWORD size);
  bool wideValueExists(const std::u16string& below, const std::u16string& name);
  bool wideKeyExists(const std::u16string& below);

  Names names(jobjectArray array) { return jvm.strings(array); }
  Names16 names16(jobjectArray array) { return jvm.utf16Strings(array); }

  template <typename N>
  static N sorted(N n) {
    std::sort(n.begin(), n.end());
    return n;
  }

  fake_jni::FakeJvm jvm;
  JNIEnv* env = jvm.env();
  const Natives& n = kelbrin();
  std::string scratch_;

 private:
  std::vector<std::unique_ptr<ImportHook>> hooks_;
};

#endif
