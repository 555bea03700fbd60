// The registry natives, called through the library's exports against the
// (Wine) registry below a scratch key in HKEY_CURRENT_USER. Import hooks on the
// library's registry calls record what reaches each call, and check that every
// key the library opens is closed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "import_hook.h"
#include "kelbrin_host.h"
#include "test_program.h"

using fake_jni::FakeJvm;
using fake_jni::Failing;
using Names = std::vector<std::optional<std::string>>;
using Names16 = std::vector<std::optional<std::u16string>>;

namespace {

const jint hkcu = static_cast<jint>(0x80000001u);

uintptr_t bits(HKEY key) { return reinterpret_cast<uintptr_t>(key); }

// What reached one registry call of the library.
struct RegistryCall {
  std::string function;
  uintptr_t key;
  std::string path;  // the subkey or value name, where the call takes one
  REGSAM access;
  DWORD type;
  std::string data;  // RegSetValueExA: the bytes by the byte count given
};

std::vector<RegistryCall> calls;
std::multiset<uintptr_t> openKeys;

void record(const char* function, HKEY key, const char* path = nullptr, REGSAM access = 0) {
  calls.push_back({function, bits(key), path ? path : "", access, 0, {}});
}

LONG WINAPI openHook(HKEY key, LPCSTR path, DWORD options, REGSAM access, PHKEY result) {
  record("RegOpenKeyExA", key, path, access);
  LONG status = RegOpenKeyExA(key, path, options, access, result);
  if (status == ERROR_SUCCESS) openKeys.insert(bits(*result));
  return status;
}

LONG WINAPI createHook(HKEY key, LPCSTR path, DWORD reserved, LPSTR cls, DWORD options, REGSAM access,
                       LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
  record("RegCreateKeyExA", key, path, access);
  LONG status = RegCreateKeyExA(key, path, reserved, cls, options, access, security, result, disposition);
  if (status == ERROR_SUCCESS) openKeys.insert(bits(*result));
  return status;
}

LONG WINAPI closeHook(HKEY key) {
  record("RegCloseKey", key);
  auto found = openKeys.find(bits(key));
  if (found == openKeys.end()) {
    ADD_FAILURE() << "RegCloseKey of a key the library did not open: " << std::hex << bits(key);
    return ERROR_INVALID_HANDLE;
  }
  openKeys.erase(found);
  return RegCloseKey(key);
}

LONG WINAPI enumKeyHook(HKEY key, DWORD index, LPSTR name, DWORD size) {
  record("RegEnumKeyA", key);
  return RegEnumKeyA(key, index, name, size);
}

LONG WINAPI enumValueHook(HKEY key, DWORD index, LPSTR name, LPDWORD length, LPDWORD reserved, LPDWORD type,
                          LPBYTE data, LPDWORD size) {
  record("RegEnumValueA", key);
  return RegEnumValueA(key, index, name, length, reserved, type, data, size);
}

LONG WINAPI queryHook(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  record("RegQueryValueExA", key, name);
  return RegQueryValueExA(key, name, reserved, type, data, size);
}

// Wine's RegSetValueExA stores a terminator after string data whatever the
// count says, so type and count are checked here, at the call (and, on
// Windows, in the registry too).
LONG WINAPI setHook(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  record("RegSetValueExA", key, name);
  calls.back().type = type;
  calls.back().data.assign(reinterpret_cast<const char*>(data), size);
  return RegSetValueExA(key, name, reserved, type, data, size);
}

LONG WINAPI deleteValueHook(HKEY key, LPCSTR name) {
  record("RegDeleteValueA", key, name);
  return RegDeleteValueA(key, name);
}

LONG WINAPI deleteKeyHook(HKEY key, LPCSTR path) {
  record("RegDeleteKeyA", key, path);
  return RegDeleteKeyA(key, path);
}

struct HookedFunction {
  const char* name;
  void* hook;
};

const HookedFunction hookedFunctions[] = {
    {"RegOpenKeyExA", reinterpret_cast<void*>(openHook)},
    {"RegCreateKeyExA", reinterpret_cast<void*>(createHook)},
    {"RegCloseKey", reinterpret_cast<void*>(closeHook)},
    {"RegEnumKeyA", reinterpret_cast<void*>(enumKeyHook)},
    {"RegEnumValueA", reinterpret_cast<void*>(enumValueHook)},
    {"RegQueryValueExA", reinterpret_cast<void*>(queryHook)},
    {"RegSetValueExA", reinterpret_cast<void*>(setHook)},
    {"RegDeleteValueA", reinterpret_cast<void*>(deleteValueHook)},
    {"RegDeleteKeyA", reinterpret_cast<void*>(deleteKeyHook)},
};

class RegistryKeyTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(kelbrinModule(), nullptr);
    for (const HookedFunction& f : hookedFunctions) {
      hooks_.push_back(std::make_unique<ImportHook>(kelbrinModule(), "advapi32.dll", f.name, f.hook));
      ASSERT_TRUE(hooks_.back()->installed()) << f.name;
    }
    scratch_ = "Software\\KelbrinTests-" + std::to_string(GetCurrentProcessId()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name();
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, scratch_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    calls.clear();
    openKeys.clear();
  }

  void TearDown() override {
    EXPECT_TRUE(openKeys.empty()) << openKeys.size() << " keys left open";
    EXPECT_EQ(jvm.unreleasedStrings(), 0);
    RegDeleteTreeA(HKEY_CURRENT_USER, scratch_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, scratch_.c_str());
  }

  // A RegistryKey for the scratch key or a key below it.
  jobject key(const std::string& below = "") {
    return jvm.registryKey((below.empty() ? scratch_ : scratch_ + "\\" + below).c_str(), hkcu);
  }

  jstring s(const char* text) { return jvm.string(text); }

  int count(const char* function) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const RegistryCall& c) { return c.function == function; }));
  }

  void writeRaw(const char* name, DWORD type, const std::string& bytes) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, scratch_.c_str(), 0, KEY_WRITE, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  void createRaw(const std::string& below) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (scratch_ + "\\" + below).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  bool rawKeyExists(const std::string& below) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (scratch_ + "\\" + below).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }

  // The value's type, or REG_NONE when it doesn't exist.
  DWORD rawType(const char* name) {
    DWORD type = REG_NONE;
    if (RegGetValueA(HKEY_CURRENT_USER, scratch_.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                     nullptr) != ERROR_SUCCESS)
      return REG_NONE;
    return type;
  }

  // The value's bytes exactly as the registry holds them, read in UTF-16
  // with nothing added: an odd count shows as a missing last character.
  std::wstring rawWide(const wchar_t* name) {
    HKEY key;
    std::wstring data;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, scratch_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return data;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
      data.resize(size / sizeof(wchar_t));
      RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data[0]), &size);
    }
    RegCloseKey(key);
    return data;
  }

  Names names(jobjectArray array) { return jvm.strings(array); }
  Names16 names16(jobjectArray array) { return jvm.utf16Strings(array); }

  template <typename N>
  static N sorted(N n) {
    std::sort(n.begin(), n.end());
    return n;
  }

  // Keys and values as other programs store them: through the wide
  // functions, in UTF-16. An empty `below` is the scratch key itself.
  std::wstring wideKeyPath(const std::u16string& below) {
    std::wstring path(scratch_.begin(), scratch_.end());
    if (!below.empty()) path += L"\\" + std::wstring(below.begin(), below.end());
    return path;
  }

  void writeWide(const std::u16string& below, const std::u16string& name, const std::u16string& data) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, wideKeyPath(below).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, reinterpret_cast<const wchar_t*>(name.c_str()), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  bool wideValueExists(const std::u16string& below, const std::u16string& name) {
    return RegGetValueW(HKEY_CURRENT_USER, wideKeyPath(below).c_str(), reinterpret_cast<const wchar_t*>(name.c_str()),
                        RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }

  bool wideKeyExists(const std::u16string& below) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wideKeyPath(below).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  // A RegistryKey whose path below the scratch key is Java text.
  jobject key16(const std::u16string& below) {
    jobject k = key();
    jvm.setField(k, "path", static_cast<jobject>(jvm.utf16String(std::u16string(scratch_.begin(), scratch_.end()) +
                                                                  u"\\" + below)));
    return k;
  }

  // The strings the library's registry calls of one kind were given, in order.
  std::vector<std::string> pathsOf(const char* function) const {
    std::vector<std::string> paths;
    for (const RegistryCall& c : calls)
      if (c.function == function) paths.push_back(c.path);
    return paths;
  }

  // The expectations below spell the ANSI code page's bytes: Windows-1252, as
  // on German and Western European Windows, and under Wine with the tests'
  // LANG.
  static bool ansiIsWindows1252() { return GetACP() == 1252; }

  FakeJvm jvm;
  JNIEnv* env = jvm.env();
  const Natives& n = kelbrin();
  std::string scratch_;

 private:
  std::vector<std::unique_ptr<ImportHook>> hooks_;
};

TEST_F(RegistryKeyTest, CreateAndDeleteAnswerTrueWhenTheRegistryCallFails) {
  jobject child = key("child\\grandchild");
  EXPECT_FALSE(n.create(env, child));  // the missing parent is created along
  EXPECT_TRUE(rawKeyExists("child\\grandchild"));
  EXPECT_FALSE(n.create(env, child));  // opened, since it exists
  EXPECT_TRUE(n.remove(env, key("child")));  // still has a subkey
  EXPECT_FALSE(n.remove(env, child));
  EXPECT_FALSE(rawKeyExists("child\\grandchild"));
  EXPECT_TRUE(n.remove(env, child));  // gone already
  EXPECT_TRUE(n.create(env, jvm.registryKey("x", 0x1234)));  // a root that is no key
}

TEST_F(RegistryKeyTest, SetValueWritesAnExpandStringWithoutTerminator) {
  ASSERT_TRUE(n.setValue(env, key(), s("name"), s("abc")));
  ASSERT_EQ(count("RegSetValueExA"), 1);
  const RegistryCall& set = *std::find_if(calls.begin(), calls.end(),
                                          [](const RegistryCall& c) { return c.function == "RegSetValueExA"; });
  EXPECT_EQ(set.path, "name");
  EXPECT_EQ(set.type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(set.data, "abc");  // three bytes, no terminator
  EXPECT_EQ(rawType("name"), static_cast<DWORD>(REG_EXPAND_SZ));
  // As stored (the registry keeps strings in UTF-16): Windows keeps exactly
  // the three characters given, Wine adds a terminator whatever the count.
  const std::wstring stored = rawWide(L"name");
  if (test_program::runningUnderWine()) {
    EXPECT_TRUE(stored == L"abc" || stored == std::wstring(L"abc", 4)) << stored.size() << " characters";
  } else {
    EXPECT_EQ(stored, L"abc") << stored.size() << " characters";
  }
  EXPECT_EQ(jvm.text(n.getValue(env, key(), s("name"))), "abc");

  // Read back as written, not expanded.
  ASSERT_TRUE(n.setValue(env, key(), s("name"), s("%SystemRoot%\\x")));
  EXPECT_EQ(jvm.text(n.getValue(env, key(), s("name"))), "%SystemRoot%\\x");
}

TEST_F(RegistryKeyTest, GetValueReadsDataOfAnyTypeAsText) {
  // Binary data stand in for strings stored without a terminator, which Wine
  // would add to a string type.
  const struct {
    const char* name;
    DWORD type;
    std::string bytes;
    std::optional<std::string> text;
  } cases[] = {
      {"dword49", REG_DWORD, std::string("1\0\0\0", 4), "1"},
      {"dword0", REG_DWORD, std::string(4, '\0'), ""},
      {"binary", REG_BINARY, "ab", "ab"},
      {"withTerminator", REG_SZ, std::string("abc\0", 4), "abc"},
      {"withoutTerminator", REG_BINARY, "abc", "abc"},
      {"zeroInside", REG_BINARY, std::string("ab\0cd", 5), "ab"},
      {"longest", REG_BINARY, std::string(16001, 'x'), std::string(16001, 'x')},
      {"tooLong", REG_BINARY, std::string(16002, 'x'), std::nullopt},
      {"missing", REG_NONE, "", std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.type != REG_NONE) writeRaw(c.name, c.type, c.bytes);
    EXPECT_EQ(jvm.text(n.getValue(env, key(), s(c.name))), c.text) << c.name;
  }
}

TEST_F(RegistryKeyTest, EmptyOrNullNamesAndDataFailWithoutARegistryCall) {
  jobject k = key();
  const struct {
    const char* what;
    std::function<bool()> failed;
  } cases[] = {
      {"getValue empty", [&] { return n.getValue(env, k, s("")) == nullptr; }},
      {"getValue null", [&] { return n.getValue(env, k, nullptr) == nullptr; }},
      {"deleteValue empty", [&] { return !n.deleteValue(env, k, s("")); }},
      {"deleteValue null", [&] { return !n.deleteValue(env, k, nullptr); }},
      {"setValue empty name", [&] { return !n.setValue(env, k, s(""), s("data")); }},
      {"setValue empty data", [&] { return !n.setValue(env, k, s("name"), s("")); }},
      {"setValue null name", [&] { return !n.setValue(env, k, nullptr, s("data")); }},
      {"setValue null data", [&] { return !n.setValue(env, k, s("name"), nullptr); }},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.failed()) << c.what;
    EXPECT_TRUE(calls.empty()) << c.what;
    EXPECT_EQ(jvm.unreleasedStrings(), 0) << c.what;
  }
  EXPECT_EQ(rawType("name"), static_cast<DWORD>(REG_NONE));
}

TEST_F(RegistryKeyTest, StringsTheJvmCannotGiveFailWithoutARegistryCall) {
  jobject k = key();
  // The path is the first string each native takes, the value name the second.
  const struct {
    const char* what;
    int nth;
    std::function<bool()> failed;
  } cases[] = {
      {"getValue path", 1, [&] { return n.getValue(env, k, s("v")) == nullptr; }},
      {"getValue name", 2, [&] { return n.getValue(env, k, s("v")) == nullptr; }},
      {"deleteValue name", 2, [&] { return !n.deleteValue(env, k, s("v")); }},
      {"setValue name", 2, [&] { return !n.setValue(env, k, s("v"), s("d")); }},
      {"setValue data", 3, [&] { return !n.setValue(env, k, s("v"), s("d")); }},
      {"create path", 1, [&] { return !n.create(env, k); }},
      {"getSubkeysNames path", 1, [&] { return n.getSubkeysNames(env, k) == nullptr; }},
  };
  for (const auto& c : cases) {
    jvm.failCall(Failing::GetStringUTFChars, c.nth);
    EXPECT_TRUE(c.failed()) << c.what;
    EXPECT_TRUE(calls.empty()) << c.what;
    EXPECT_EQ(jvm.unreleasedStrings(), 0) << c.what;
    EXPECT_EQ(jvm.pendingException(), "java/lang/OutOfMemoryError") << c.what;
    jvm.clearException();
  }
}

// Text other programs stored reaches Java as the UTF-16 it is: the ANSI
// functions give it in the ANSI code page, which is decoded. A name listed so
// opens its value: looked up first by the JVM's bytes, as always, then by
// its ANSI form.
TEST_F(RegistryKeyTest, ValuesOtherProgramsStoredReadAsTheirText) {
  if (!ansiIsWindows1252()) GTEST_SKIP() << "the expected bytes are Windows-1252's";
  const std::u16string name = u"Gr\u00F6\u00DFe \u20AC \u2013 \u201Ex\u201C \u00B0";  // Größe € – „x“ °
  const std::u16string data = u"Preis 5\u20AC \u2013 K\u00F6ln \u201EDom\u201C";   // Preis 5€ – Köln „Dom“
  const std::u16string more = u"\u00B0 \u00A7 \u00B2 \u00B5 \u00BD \u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF";
  ASSERT_EQ(data.size(), 21u);
  writeWide(u"", name, data);
  writeWide(u"", u"more", more);

  EXPECT_EQ(sorted(names16(n.getValuesNames(env, key()))), (Names16{name, u"more"}));
  calls.clear();
  EXPECT_EQ(jvm.utf16(n.getValue(env, key(), jvm.utf16String(name))), data);
  EXPECT_EQ(pathsOf("RegQueryValueExA"),
            (std::vector<std::string>{"Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xE2\x80\x93 \xE2\x80\x9Ex\xE2\x80\x9C \xC2\xB0",
                                      "Gr\xF6\xDF" "e \x80 \x96 \x84x\x93 \xB0"}));
  EXPECT_EQ(jvm.utf16(n.getValue(env, key(), jvm.string("more"))), more);

  calls.clear();
  EXPECT_TRUE(n.deleteValue(env, key(), jvm.utf16String(name)));
  EXPECT_EQ(count("RegDeleteValueA"), 2);
  EXPECT_FALSE(wideValueExists(u"", name));
  EXPECT_FALSE(n.deleteValue(env, key(), jvm.utf16String(name)));
}

// A key another program named is listed, opened by that name for every
// native that opens its key, and deleted by it. create makes new names: it
// gives the key a name of the JVM's bytes, which the natives list as the same
// text, and which a lookup finds first.
TEST_F(RegistryKeyTest, KeysOtherProgramsNamedAreListedOpenedAndDeleted) {
  if (!ansiIsWindows1252()) GTEST_SKIP() << "the expected bytes are Windows-1252's";
  const std::u16string subkey = u"\u00DCbersicht \u2013 5 \u20AC";  // Übersicht – 5 €
  const std::u16string stand = u"\u00FCber 5 \u20AC";                // über 5 €
  writeWide(subkey, u"Stand", stand);
  EXPECT_EQ(names16(n.getSubkeysNames(env, key())), Names16{subkey});

  calls.clear();
  EXPECT_EQ(jvm.utf16(n.getValue(env, key16(subkey), jvm.string("Stand"))), stand);
  EXPECT_EQ(count("RegOpenKeyExA"), 2);
  EXPECT_EQ(names16(n.getValuesNames(env, key16(subkey))), Names16{u"Stand"});
  EXPECT_TRUE(n.setValue(env, key16(subkey), jvm.string("own"), jvm.string("x")));
  EXPECT_TRUE(wideValueExists(subkey, u"own"));
  EXPECT_TRUE(n.deleteValue(env, key16(subkey), jvm.string("own")));
  EXPECT_FALSE(wideValueExists(subkey, u"own"));

  EXPECT_FALSE(n.create(env, key16(subkey)));
  EXPECT_EQ(names16(n.getSubkeysNames(env, key())), (Names16{subkey, subkey}));
  EXPECT_FALSE(n.remove(env, key16(subkey)));  // the key create made
  EXPECT_TRUE(wideKeyExists(subkey));
  EXPECT_FALSE(n.remove(env, key16(subkey)));  // the other program's
  EXPECT_FALSE(wideKeyExists(subkey));
  EXPECT_TRUE(n.remove(env, key16(subkey)));
  EXPECT_EQ(names16(n.getSubkeysNames(env, key())), Names16{});
}

// What the client stores keeps the bytes it always had (the JVM's modified
// UTF-8 through the ANSI functions), and reads back as it was written, found
// by its own bytes at once.
TEST_F(RegistryKeyTest, ValuesTheClientStoredKeepTheirBytes) {
  if (!ansiIsWindows1252()) GTEST_SKIP() << "the bytes round-trip through Windows-1252";
  const std::u16string name = u"Gr\u00F6\u00DFe";           // Größe
  const std::u16string text = u"J\u00FCrgen \u20AC \u4E2D";  // Jürgen € 中
  ASSERT_TRUE(n.setValue(env, key(), jvm.utf16String(name), jvm.utf16String(text)));
  const RegistryCall& set = *std::find_if(calls.begin(), calls.end(),
                                          [](const RegistryCall& c) { return c.function == "RegSetValueExA"; });
  EXPECT_EQ(set.path, "Gr\xC3\xB6\xC3\x9F" "e");
  EXPECT_EQ(set.data, "J\xC3\xBCrgen \xE2\x82\xAC \xE4\xB8\xAD");

  calls.clear();
  EXPECT_EQ(jvm.utf16(n.getValue(env, key(), jvm.utf16String(name))), text);
  EXPECT_EQ(count("RegQueryValueExA"), 1);
  EXPECT_EQ(names16(n.getValuesNames(env, key())), Names16{name});
  EXPECT_TRUE(n.deleteValue(env, key(), jvm.utf16String(name)));
  EXPECT_EQ(names16(n.getValuesNames(env, key())), Names16{});
}

// Data read as text: bytes that are modified UTF-8 reach Java as before
// (NewStringUTF), any other bytes as the Windows-1252 text they are
// (NewString), every byte of it.
TEST_F(RegistryKeyTest, BytesAreReadAsTheTextTheyStandFor) {
  if (!ansiIsWindows1252()) GTEST_SKIP() << "the expected text is Windows-1252's";
  const struct {
    const char* what;
    std::string bytes;
    std::u16string text;
    const char* made;
  } cases[] = {
      {"ANSI text", "Preis 5\x80 \x96 K\xF6ln \x84" "Dom\x93", u"Preis 5\u20AC \u2013 K\u00F6ln \u201EDom\u201C",
       "NewString"},
      // Windows-1252 leaves these five undefined; Windows and Wine both give
      // the C1 control of the same number.
      {"the five bytes 1252 leaves undefined", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D",
       "NewString"},
      {"16,000 bytes 0x80", std::string(16000, '\x80'), std::u16string(16000, u'\u20AC'), "NewString"},
      {"16,001 bytes 0xE4", std::string(16001, '\xE4'), std::u16string(16001, u'\u00E4'), "NewString"},
      {"a lead byte alone", "x\xC3", u"x\u00C3", "NewString"},
      {"a 4-byte form, which modified UTF-8 lacks", "\xF0\x9D\x84\x9E", u"\u00F0\u009D\u201E\u017E", "NewString"},
      {"modified UTF-8", "J\xC3\xBCrgen", u"J\u00FCrgen", "NewStringUTF"},
      {"U+0000 as C0 80", "a\xC0\x80" "b", std::u16string(u"a\0b", 3), "NewStringUTF"},
      {"a surrogate pair as two 3-byte forms", "\xED\xA0\xB4\xED\xB4\x9E", u"\U0001D11E", "NewStringUTF"},
      {"ASCII", "abc", u"abc", "NewStringUTF"},
  };
  for (const auto& c : cases) {
    writeRaw("v", REG_BINARY, c.bytes);
    const std::vector<std::string> before = jvm.callLog();
    EXPECT_EQ(jvm.utf16(n.getValue(env, key(), s("v"))), c.text) << c.what;
    const std::vector<std::string> after = jvm.callLog();
    EXPECT_EQ(after.back(), c.made) << c.what;
  }
}

// The second lookup runs only for text beyond ASCII that found nothing by
// its bytes, and only when the ANSI code page holds the text exactly.
TEST_F(RegistryKeyTest, LookupsTryTheAnsiFormOnlyWhenItCanFindSomethingNew) {
  if (!ansiIsWindows1252()) GTEST_SKIP() << "which text has an ANSI form depends on the code page";
  // Wine's ANSI key functions take at most 260 characters of path and answer
  // ERROR_MORE_DATA beyond, which is no "not found": then the path is not
  // looked up again. Windows takes them.
  const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  std::u16string sixNamesOf100Umlauts(100, u'\u00F6');
  for (int i = 0; i < 5; ++i) sixNamesOf100Umlauts += u"\\" + std::u16string(100, u'\u00F6');
  const struct {
    const char* what;
    std::u16string text;
    int lookups;
    int pathLookups;
  } cases[] = {
      {"ASCII", u"missing", 1, 1},
      {"an umlaut", u"fehlt-\u00F6", 2, 2},
      {"a letter 1252 lacks", u"\u4E2D", 1, 1},
      {"a letter 1252 has only by best fit (a for \u0101)", u"\u0101", 1, 1},
      {"U+0000 beside an umlaut", std::u16string(u"\u00F6\0x", 3), 1, 1},
      // Beyond the stack's room for the ANSI form. A key's name has at most
      // 255 characters, and so has the JVM's bytes for it read as ANSI text.
      {"600 umlauts in six names", sixNamesOf100Umlauts, 2, wine ? 1 : 2},
  };
  for (const auto& c : cases) {
    calls.clear();
    EXPECT_EQ(n.getValue(env, key(), jvm.utf16String(c.text)), nullptr) << c.what;
    EXPECT_FALSE(n.deleteValue(env, key(), jvm.utf16String(c.text))) << c.what;
    EXPECT_EQ(count("RegQueryValueExA"), c.lookups) << c.what;
    EXPECT_EQ(count("RegDeleteValueA"), c.lookups) << c.what;
    calls.clear();
    EXPECT_EQ(n.getValuesNames(env, key16(c.text)), nullptr) << c.what;
    EXPECT_TRUE(n.remove(env, key16(c.text))) << c.what;
    EXPECT_EQ(count("RegOpenKeyExA"), c.pathLookups) << c.what;
    EXPECT_EQ(count("RegDeleteKeyA"), c.pathLookups) << c.what;
  }
  // A value that exists under its bytes is never looked up twice.
  writeRaw("\xC3\xB6", REG_SZ, "x");
  calls.clear();
  EXPECT_NE(n.getValue(env, key(), jvm.utf16String(u"\u00F6")), nullptr);
  EXPECT_EQ(count("RegQueryValueExA"), 1);
}

// Under a double-byte ANSI code page (Japanese, 932; the test runs again
// with LC_ALL=ja_JP.UTF-8, which gives Wine that code page): text other
// programs stored is decoded character by character, and a name is found by
// its two-byte form. Bytes that stand for no character there (a lead byte
// without its trail byte) make no text: the read gives null, as for data
// too long, rather than a replaced character.
TEST_F(RegistryKeyTest, DoubleByteCodePage) {
  if (GetACP() != 932) GTEST_SKIP() << "runs under the ANSI code page 932 only";
  const std::u16string name = u"\u65E5\u672C";             // 日本
  const std::u16string data = u"\u6771\u4EAC \u682A\u4FA1";  // 東京 株価
  writeWide(u"", name, data);
  EXPECT_EQ(names16(n.getValuesNames(env, key())), Names16{name});
  calls.clear();
  EXPECT_EQ(jvm.utf16(n.getValue(env, key(), jvm.utf16String(name))), data);
  EXPECT_EQ(pathsOf("RegQueryValueExA").back(), "\x93\xFA\x96\x7B");

  const struct {
    const char* what;
    std::string bytes;
    std::optional<std::u16string> text;
  } cases[] = {
      {"a hiragana letter in two bytes", "\x82\xA0", u"\u3042"},
      {"half-width katakana in one byte", "\xB1\xB2", u"\uFF71\uFF72"},
      {"a lead byte at the end", "a\x82", std::nullopt},
      {"a lead byte and an ASCII letter, which may be a trail byte", "\x82" "a", u"\uFF22"},
      {"a lead byte before a blank, which is no trail byte", "\x82 x", std::nullopt},
  };
  for (const auto& c : cases) {
    writeRaw("raw", REG_BINARY, c.bytes);
    EXPECT_EQ(jvm.utf16(n.getValue(env, key(), s("raw"))), c.text) << c.what;
    EXPECT_EQ(jvm.pendingException(), "") << c.what;
  }
}

TEST_F(RegistryKeyTest, EnumerationsListSubkeysAndValues) {
  EXPECT_EQ(names(n.getSubkeysNames(env, key())), Names{});
  EXPECT_EQ(names(n.getValuesNames(env, key())), Names{});

  for (const char* subkey : {"beta", "alpha", "gamma"}) createRaw(subkey);
  for (const char* value : {"two", "one"}) writeRaw(value, REG_SZ, "x");
  EXPECT_EQ(sorted(names(n.getSubkeysNames(env, key()))), (Names{"alpha", "beta", "gamma"}));
  calls.clear();
  EXPECT_EQ(sorted(names(n.getValuesNames(env, key()))), (Names{"one", "two"}));
  EXPECT_EQ(count("RegEnumValueA"), 2 * 2 + 1);  // count pass with its end, then fill pass
  EXPECT_EQ(names(n.getSubkeysNames(env, key("alpha"))), Names{});
}

// An enumeration gives each name's String back as soon as the array holds
// it: a few local references whatever the key's size, where a JVM guarantees
// a native 16 (the fake fails the test beyond that).
TEST_F(RegistryKeyTest, EnumerationsOfManyNamesHoldAFewLocalReferences) {
  const struct {
    const char* what;
    int count;
    bool subkeys;
  } cases[] = {
      {"40 values", 40, false},
      {"40 subkeys", 40, true},
      {"10,000 values", 10000, false},
      {"10,000 subkeys", 10000, true},
  };
  for (const auto& c : cases) {
    std::string below = std::string(c.subkeys ? "keys" : "values") + std::to_string(c.count);
    createRaw(below);
    HKEY raw;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (scratch_ + "\\" + below).c_str(), 0, KEY_ALL_ACCESS, &raw),
              ERROR_SUCCESS);
    Names created;
    for (int i = 0; i < c.count; ++i) {
      // Names of varying length, each unlike the one before.
      std::string name = "name-" + std::to_string(i) + std::string(static_cast<size_t>(i % 7), 'x');
      if (c.subkeys) {
        HKEY subkey;
        ASSERT_EQ(RegCreateKeyExA(raw, name.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &subkey, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(subkey);
      } else {
        ASSERT_EQ(RegSetValueExA(raw, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_SUCCESS);
      }
      created.push_back(name);
    }
    // The registry's own order, index by index, as the natives read it.
    Names expected;
    char name[16001];
    for (DWORD index = 0;; ++index) {
      DWORD length = sizeof name;
      LONG status = c.subkeys ? RegEnumKeyA(raw, index, name, sizeof name)
                              : RegEnumValueA(raw, index, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (status != ERROR_SUCCESS) break;
      expected.push_back(std::string(name));
    }
    RegCloseKey(raw);
    ASSERT_EQ(sorted(expected), sorted(created)) << c.what;

    jobjectArray list = c.subkeys ? n.getSubkeysNames(env, key(below)) : n.getValuesNames(env, key(below));
    EXPECT_EQ(jvm.localReferencePeak(), 5) << c.what << ": the key's class and path, String, the array, one name";
    EXPECT_EQ(names(list), expected) << c.what;
  }
}

TEST_F(RegistryKeyTest, ValueNameLongerThanTheBufferEndsTheList) {
  // The registry lists values by name, so the long one comes between the two.
  writeRaw("a", REG_SZ, "x");
  writeRaw(std::string(16001, 'n').c_str(), REG_SZ, "x");
  writeRaw("z", REG_SZ, "x");
  EXPECT_EQ(names(n.getValuesNames(env, key())), Names{"a"});
}

TEST_F(RegistryKeyTest, PredefinedRootWithEmptyPathIsTheRootItself) {
  jobject root = jvm.registryKey("", hkcu);
  Names subkeys = names(n.getSubkeysNames(env, root));
  EXPECT_NE(std::find(subkeys.begin(), subkeys.end(), std::optional<std::string>("Software")), subkeys.end());

  std::string name = "KelbrinTests-" + std::to_string(GetCurrentProcessId());
  EXPECT_TRUE(n.setValue(env, root, s(name.c_str()), s("x")));
  EXPECT_EQ(jvm.text(n.getValue(env, root, s(name.c_str()))), "x");
  EXPECT_TRUE(n.deleteValue(env, root, s(name.c_str())));
  EXPECT_EQ(n.getValue(env, root, s(name.c_str())), nullptr);

  // Nothing opened, nothing closed: every call went to the root itself.
  EXPECT_EQ(count("RegOpenKeyExA"), 0);
  EXPECT_EQ(count("RegCloseKey"), 0);
  for (const RegistryCall& c : calls) EXPECT_EQ(c.key, bits(HKEY_CURRENT_USER)) << c.function;
}

TEST_F(RegistryKeyTest, EachNativeOpensItsKeyWithItsAccessOnTheWidenedRoot) {
  // The roots as 64-bit Windows knows them: the int widened with its sign.
  // Wine looks at the low 32 bits only, so a zero-extended root would work
  // here and fail on Windows; the value is checked at the call.
  const uintptr_t currentUser = static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int32_t>(0x80000001u)));
  ASSERT_EQ(currentUser, bits(HKEY_CURRENT_USER));
#ifdef _WIN64
  ASSERT_EQ(currentUser, 0xFFFFFFFF80000001ull);
#endif
  writeRaw("v", REG_SZ, "x");
  jobject k = key();
  const struct {
    const char* what;
    std::function<void()> call;
    const char* function;
    REGSAM access;
  } cases[] = {
      {"getSubkeysNames", [&] { n.getSubkeysNames(env, k); }, "RegOpenKeyExA", KEY_READ},
      {"getValuesNames", [&] { n.getValuesNames(env, k); }, "RegOpenKeyExA", KEY_READ},
      {"getValue", [&] { n.getValue(env, k, s("v")); }, "RegOpenKeyExA", KEY_READ},
      {"setValue", [&] { n.setValue(env, k, s("v"), s("y")); }, "RegOpenKeyExA", KEY_WRITE},
      {"deleteValue", [&] { n.deleteValue(env, k, s("v")); }, "RegOpenKeyExA", KEY_WRITE},
      {"create", [&] { n.create(env, k); }, "RegCreateKeyExA", KEY_ALL_ACCESS},
      {"delete", [&] { n.remove(env, k); }, "RegDeleteKeyA", 0},
  };
  for (const auto& c : cases) {
    calls.clear();
    c.call();
    ASSERT_FALSE(calls.empty()) << c.what;
    EXPECT_EQ(calls[0].function, c.function) << c.what;
    EXPECT_EQ(calls[0].key, currentUser) << c.what;
    EXPECT_EQ(calls[0].path, scratch_) << c.what;
    EXPECT_EQ(calls[0].access, c.access) << c.what;
  }

  const uintptr_t localMachine = static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int32_t>(0x80000002u)));
  calls.clear();
  n.getSubkeysNames(env, jvm.registryKey("Software", static_cast<jint>(0x80000002u)));
  ASSERT_EQ(count("RegOpenKeyExA"), 1);
  EXPECT_EQ(calls[0].key, localMachine);
  EXPECT_EQ(calls[0].key, bits(HKEY_LOCAL_MACHINE));
}

// Results normalised: 1 for a reference or true, 0 for null or false.
struct NativeCase {
  const char* name;
  std::function<int(JNIEnv*, jobject, FakeJvm&)> call;
  int whenUnbound;
  int whenPathTooLong;
};

const NativeCase nativeCases[] = {
    {"getSubkeysNames", [](JNIEnv* e, jobject k, FakeJvm&) { return kelbrin().getSubkeysNames(e, k) != nullptr; }, 0,
     0},
    {"getValuesNames", [](JNIEnv* e, jobject k, FakeJvm&) { return kelbrin().getValuesNames(e, k) != nullptr; }, 0,
     0},
    {"getValue", [](JNIEnv* e, jobject k, FakeJvm& j) { return kelbrin().getValue(e, k, j.string("v")) != nullptr; },
     0, 0},
    {"setValue",
     [](JNIEnv* e, jobject k, FakeJvm& j) { return int(kelbrin().setValue(e, k, j.string("v"), j.string("d"))); }, 0,
     0},
    {"deleteValue", [](JNIEnv* e, jobject k, FakeJvm& j) { return int(kelbrin().deleteValue(e, k, j.string("v"))); },
     0, 0},
    {"create", [](JNIEnv* e, jobject k, FakeJvm&) { return int(kelbrin().create(e, k)); }, 0, 1},
    {"delete", [](JNIEnv* e, jobject k, FakeJvm&) { return int(kelbrin().remove(e, k)); }, 0, 1},
};

// The most local references each native holds at once on its longest path.
TEST_F(RegistryKeyTest, EveryNativeHoldsFewLocalReferences) {
  writeRaw("v", REG_SZ, "x");
  createRaw("child");
  const struct {
    const char* name;
    int peak;
  } peaks[] = {
      {"getSubkeysNames", 5}, {"getValuesNames", 5}, {"getValue", 3}, {"setValue", 2},
      {"deleteValue", 2},     {"create", 2},         {"delete", 2},
  };
  for (const auto& p : peaks) {
    const NativeCase* c = nullptr;
    for (const NativeCase& each : nativeCases)
      if (std::string(each.name) == p.name) c = &each;
    ASSERT_NE(c, nullptr) << p.name;
    writeRaw("v", REG_SZ, "x");
    c->call(env, key(), jvm);
    EXPECT_EQ(jvm.localReferencePeak(), p.peak) << p.name;
  }
}

TEST_F(RegistryKeyTest, UnboundKeysGiveFailureValuesWithoutARegistryCall) {
  jclass noPath = jvm.defineClass("test/NoPath", {{"hKey", "I"}});
  jclass noRoot = jvm.defineClass("test/NoRoot", {{"path", "Ljava/lang/String;"}});
  jobject withoutPath = jvm.newObject(noPath);
  jvm.setField(withoutPath, "hKey", hkcu);
  jobject withoutRoot = jvm.newObject(noRoot);
  jvm.setField(withoutRoot, "path", s("Software"));

  const struct {
    const char* what;
    jobject key;
    const char* exception;
  } keys[] = {
      {"null path", jvm.registryKey(nullptr, hkcu), ""},
      {"no path field", withoutPath, "java/lang/NoSuchFieldError"},
      {"no hKey field", withoutRoot, "java/lang/NoSuchFieldError"},
  };
  for (const auto& k : keys) {
    for (const NativeCase& c : nativeCases) {
      EXPECT_EQ(c.call(env, k.key, jvm), c.whenUnbound) << c.name << ", " << k.what;
      EXPECT_EQ(jvm.pendingException(), k.exception) << c.name << ", " << k.what;
      jvm.clearException();
    }
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(RegistryKeyTest, AnyFailingJniCallEndsTheNativeWithItsExceptionPending) {
  // Every call, in each native's run, of each JNI function that a JVM may
  // fail here. The fake fails the test on any JNI call made after it but a
  // release; the native gives its failure value and the exception stays.
  createRaw("child");  // so that delete never removes the scratch key
  // ANSI text besides modified UTF-8, so that the reads make Strings both ways.
  writeRaw("\xF6", REG_SZ, "x");
  jobject k = key();
  for (const NativeCase& c : nativeCases) {
    for (const char* function :
         {"GetFieldID", "GetStringUTFChars", "FindClass", "NewObjectArray", "NewStringUTF", "NewString"}) {
      writeRaw("v", REG_SZ, "x\x80");
      const int before = jvm.calls(function);
      c.call(env, k, jvm);
      const int count = jvm.calls(function) - before;
      if (std::string(function) == "GetFieldID") {
        EXPECT_EQ(count, 2) << c.name;  // the binding's two fields
      }
      for (int nth = 1; nth <= count; ++nth) {
        writeRaw("v", REG_SZ, "x\x80");
        jvm.throwFrom(function, nth);
        EXPECT_EQ(c.call(env, k, jvm), 0) << c.name << ": " << function << " #" << nth;
        EXPECT_FALSE(jvm.pendingException().empty()) << c.name << ": " << function << " #" << nth;
        EXPECT_EQ(jvm.unreleasedStrings(), 0) << c.name << ": " << function << " #" << nth;
        jvm.clearException();
      }
    }
  }
}

TEST_F(RegistryKeyTest, PathsLongerThanTheBufferAreNeverCopiedNorLookedUp) {
  jobject tooLong = jvm.registryKey(std::string(16001, 'p').c_str(), hkcu);
  for (const NativeCase& c : nativeCases) EXPECT_EQ(c.call(env, tooLong, jvm), c.whenPathTooLong) << c.name;
  EXPECT_TRUE(calls.empty());

  // 16000 bytes fit with their terminator and reach the registry whole.
  std::string longest(16000, 'p');
  EXPECT_EQ(n.getValue(env, jvm.registryKey(longest.c_str(), hkcu), s("v")), nullptr);
  ASSERT_EQ(count("RegOpenKeyExA"), 1);
  EXPECT_EQ(calls[0].path, longest);
}

TEST_F(RegistryKeyTest, EnumerationsGiveNullWhenTheJvmFails) {
  for (const char* value : {"one", "two", "\xF6"}) writeRaw(value, REG_SZ, "x");
  const struct {
    Failing function;
    int nth;
  } cases[] = {
      {Failing::FindClass, 1},
      {Failing::NewObjectArray, 1},
      {Failing::NewStringUTF, 1},
      {Failing::NewStringUTF, 2},
      {Failing::NewString, 1},
  };
  for (const auto& c : cases) {
    jvm.failCall(c.function, c.nth);
    EXPECT_EQ(n.getValuesNames(env, key()), nullptr) << static_cast<int>(c.function) << " " << c.nth;
    EXPECT_FALSE(jvm.pendingException().empty());
    jvm.clearException();
    EXPECT_TRUE(openKeys.empty());
  }
  jvm.failCall(Failing::NewStringUTF);
  EXPECT_EQ(n.getValue(env, key(), s("one")), nullptr);
  jvm.clearException();
  writeRaw("euro", REG_BINARY, "5\x80");
  jvm.failCall(Failing::NewString);
  EXPECT_EQ(n.getValue(env, key(), s("euro")), nullptr);
  EXPECT_EQ(jvm.pendingException(), "java/lang/OutOfMemoryError");
  jvm.clearException();
}

}  // namespace
