// The registry natives, called through the library's exports against the
// (Wine) registry below a scratch key in HKEY_CURRENT_USER: their results,
// limits and failure values, the keys they open and close, the JNI calls and
// local references they make. Text beyond ASCII: registry_text_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "registry_fixture.h"
#include "test_program.h"

using fake_jni::FakeJvm;
using fake_jni::Failing;

namespace {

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

// Data of a type other than text are read as text byte for byte, up to the
// first zero byte. Binary data stand in for strings stored without a
// terminator, which Wine would add to a string type written through the ANSI
// functions.
TEST_F(RegistryKeyTest, GetValueReadsDataOfAnyTypeAsText) {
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

// Data of the string types are read as the UTF-16 Windows stores: their
// text up to the first zero unit, at most 16,001 characters as ever (the
// limit was 16,001 bytes of the ANSI form). Up to 8,000 characters fit the
// native's stack buffer; longer text is read again into a heap block.
TEST_F(RegistryKeyTest, GetValueReadsStringTypesUpToTheirLimitInCharacters) {
  const std::u16string multi(u"one\0two\0", 9);
  const struct {
    const char* name;
    DWORD type;
    std::u16string data;
    bool terminated;
    std::optional<std::u16string> text;
  } cases[] = {
      {"terminated", REG_SZ, u"abc", true, u"abc"},
      {"unterminated", REG_SZ, u"abc", false, u"abc"},
      {"expandable, not expanded", REG_EXPAND_SZ, u"%SystemRoot%\\x", true, u"%SystemRoot%\\x"},
      {"a multi-string's first string", REG_MULTI_SZ, multi, true, u"one"},
      {"a zero unit inside", REG_SZ, std::u16string(u"ab\0cd", 5), true, u"ab"},
      {"8,000 characters, the stack buffer full", REG_SZ, std::u16string(8000, u'a'), true,
       std::u16string(8000, u'a')},
      {"8,001 characters, in a heap block", REG_SZ, std::u16string(8001, u'b'), true, std::u16string(8001, u'b')},
      {"16,000 characters and the terminator, the limit", REG_SZ, std::u16string(16000, u'c'), true,
       std::u16string(16000, u'c')},
      {"16,001 characters and the terminator, too long", REG_SZ, std::u16string(16001, u'd'), true, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::u16string name(c.name, c.name + std::char_traits<char>::length(c.name));
    writeWideBytes(u"", name, c.type, c.data.c_str(),
                   static_cast<DWORD>((c.data.size() + (c.terminated ? 1 : 0)) * sizeof(char16_t)));
    EXPECT_EQ(jvm.utf16(n.getValue(env, key(), s(c.name))), c.text) << c.name;
  }
  // An odd byte count: the last byte is half a unit, and left out.
  writeWideBytes(u"", u"odd", REG_SZ, u"abc", 7);
  EXPECT_EQ(jvm.utf16(n.getValue(env, key(), s("odd"))), u"abc");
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

TEST_F(RegistryKeyTest, EnumerationsListSubkeysAndValues) {
  EXPECT_EQ(names(n.getSubkeysNames(env, key())), Names{});
  EXPECT_EQ(names(n.getValuesNames(env, key())), Names{});

  for (const char* subkey : {"beta", "alpha", "gamma"}) createRaw(subkey);
  for (const char* value : {"two", "one"}) writeRaw(value, REG_SZ, "x");
  EXPECT_EQ(sorted(names(n.getSubkeysNames(env, key()))), (Names{"alpha", "beta", "gamma"}));
  calls.clear();
  EXPECT_EQ(sorted(names(n.getValuesNames(env, key()))), (Names{"one", "two"}));
  EXPECT_EQ(count("RegEnumValueW"), 2 * 2 + 1);  // count pass with its end, then fill pass
  calls.clear();
  EXPECT_EQ(sorted(names(n.getSubkeysNames(env, key()))), (Names{"alpha", "beta", "gamma"}));
  EXPECT_EQ(count("RegEnumKeyExW"), 2 * 3 + 1);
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

// Value names of up to 16,000 characters are listed whole as ever (the limit
// was 16,000 bytes of the ANSI form); those over 8,000 don't fit the stack
// buffer and are read again into a heap block. A longer name ends the count
// at its index: the names after it are not listed.
TEST_F(RegistryKeyTest, ValueNamesAreListedUpToTheirLimitInCharacters) {
  const std::string longest[] = {std::string(8000, 'b'), std::string(8001, 'c'), std::string(16000, 'd')};
  writeRaw("a", REG_SZ, "x");
  for (const std::string& name : longest) writeRaw(name.c_str(), REG_SZ, "x");
  writeRaw(std::string(16001, 'e').c_str(), REG_SZ, "x");
  writeRaw("z", REG_SZ, "x");
  EXPECT_EQ(names(n.getValuesNames(env, key())), (Names{"a", longest[0], longest[1], longest[2]}));
  // Each listed name reads its value.
  for (const std::string& name : longest) EXPECT_EQ(jvm.text(n.getValue(env, key(), s(name.c_str()))), "x");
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
  // Names and data as another program stored them and as the client did
  // (its modified UTF-8 through the ANSI functions), so that the reads make
  // Strings both ways: NewString and NewStringUTF.
  writeRaw("\xF6", REG_SZ, "x");
  writeRaw("J\xC3\xBC", REG_SZ, "x");
  jobject k = key();
  for (const char* data : {"x\x80", "J\xC3\xBCrgen"}) {
    for (const NativeCase& c : nativeCases) {
      for (const char* function :
           {"GetFieldID", "GetStringUTFChars", "FindClass", "NewObjectArray", "NewStringUTF", "NewString"}) {
        const std::string what = std::string(c.name) + " of " + data + ": " + function;
        writeRaw("v", REG_SZ, data);
        const int before = jvm.calls(function);
        c.call(env, k, jvm);
        const int count = jvm.calls(function) - before;
        if (std::string(function) == "GetFieldID") {
          EXPECT_EQ(count, 2) << what;  // the binding's two fields
        }
        for (int nth = 1; nth <= count; ++nth) {
          writeRaw("v", REG_SZ, data);
          jvm.throwFrom(function, nth);
          EXPECT_EQ(c.call(env, k, jvm), 0) << what << " #" << nth;
          EXPECT_FALSE(jvm.pendingException().empty()) << what << " #" << nth;
          EXPECT_EQ(jvm.unreleasedStrings(), 0) << what << " #" << nth;
          jvm.clearException();
        }
      }
    }
  }
}

// Every registry call of each native's run, in turn, answers an error (as a
// key another program locked would): the native gives its failure value,
// closes what it opened, releases every string and leaves no exception. The
// cases include names and keys another program gave, which are looked up a
// second time through the wide functions.
TEST_F(RegistryKeyTest, AnyFailingRegistryCallGivesTheFailureValue) {
  const std::u16string other = u"\u00F6\u20AC";  // stored by another program: found by its UTF-16
  const struct {
    const char* what;
    std::function<void()> prepare;
    std::function<int()> call;  // 1 for a reference or true
    int failed;                 // the failure value
  } cases[] = {
      {"getValue", [&] { writeRaw("v", REG_SZ, "x"); }, [&] { return n.getValue(env, key(), s("v")) != nullptr; }, 0},
      {"getValue of a long value", [&] { writeRaw("v", REG_SZ, std::string(9000, 'x')); },
       [&] { return n.getValue(env, key(), s("v")) != nullptr; }, 0},
      {"getValue of a name another program gave", [&] { writeWide(u"", other, u"x"); },
       [&] { return n.getValue(env, key(), s16(other)) != nullptr; }, 0},
      {"getValue in a key another program named", [&] { writeWide(other, u"v", u"x"); },
       [&] { return n.getValue(env, key16(other), s("v")) != nullptr; }, 0},
      {"getValuesNames in a key another program named", [&] { writeWide(other, u"v", u"x"); },
       [&] { return n.getValuesNames(env, key16(other)) != nullptr; }, 0},
      {"setValue", [] {}, [&] { return int(n.setValue(env, key(), s("v"), s("x"))); }, 0},
      {"setValue in a key another program named", [&] { writeWide(other, u"v", u"x"); },
       [&] { return int(n.setValue(env, key16(other), s("v"), s("y"))); }, 0},
      {"deleteValue", [&] { writeRaw("v", REG_SZ, "x"); }, [&] { return int(n.deleteValue(env, key(), s("v"))); }, 0},
      {"deleteValue of a name another program gave", [&] { writeWide(u"", other, u"x"); },
       [&] { return int(n.deleteValue(env, key(), s16(other))); }, 0},
      {"create", [] {}, [&] { return int(n.create(env, key("new"))); }, 1},
      {"delete", [&] { createRaw("gone"); }, [&] { return int(n.remove(env, key("gone"))); }, 1},
      {"delete of a key another program named", [&] { writeWide(other, u"v", u"x"); },
       [&] { return int(n.remove(env, key16(other))); }, 1},
  };
  for (const auto& c : cases) {
    c.prepare();
    calls.clear();
    ASSERT_EQ(c.call(), 1 - c.failed) << c.what << " without a failure";
    // An enumeration's reads: the next test.
    std::vector<std::string> functions;
    for (const RegistryCall& call : calls)
      if (call.function != "RegCloseKey" && call.function != "RegEnumValueW") functions.push_back(call.function);
    for (std::size_t i = 0; i < functions.size(); ++i) {
      const int nth = static_cast<int>(std::count(functions.begin(), functions.begin() + static_cast<long>(i) + 1,
                                                  functions[i]));
      c.prepare();
      failRegistryCall(functions[i], nth, ERROR_ACCESS_DENIED);
      EXPECT_EQ(c.call(), c.failed) << c.what << ": " << functions[i] << " #" << nth << " failed";
      EXPECT_EQ(keysLeftOpen(), 0u) << c.what << ": " << functions[i] << " #" << nth;
      EXPECT_EQ(jvm.unreleasedStrings(), 0) << c.what << ": " << functions[i] << " #" << nth;
      EXPECT_EQ(jvm.pendingException(), "") << c.what << ": " << functions[i] << " #" << nth;
    }
  }
}

// A read of the count pass that fails ends the list there; one of the fill
// pass leaves its element null (as when the key changes between the passes).
TEST_F(RegistryKeyTest, AFailingReadShortensTheListOrLeavesANull) {
  for (const char* name : {"a", "b", "c"}) {
    writeRaw(name, REG_SZ, "x");
    createRaw(name);
  }
  for (const bool subkeys : {false, true}) {
    const char* function = subkeys ? "RegEnumKeyExW" : "RegEnumValueW";
    auto list = [&] { return names(subkeys ? n.getSubkeysNames(env, key()) : n.getValuesNames(env, key())); };
    const Names all = list();
    ASSERT_EQ(sorted(all), (Names{"a", "b", "c"})) << function;
    const int count = static_cast<int>(all.size());
    for (int nth = 1; nth <= 2 * count + 1; ++nth) {
      Names expected = all;
      if (nth <= count) expected.resize(static_cast<std::size_t>(nth - 1));      // the count pass ends
      if (nth > count + 1) expected[static_cast<std::size_t>(nth - count - 2)] = std::nullopt;  // the fill pass
      failRegistryCall(function, nth, ERROR_ACCESS_DENIED);
      EXPECT_EQ(list(), expected) << function << " #" << nth << " failed";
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
  // Three names as stored (NewString) and one the client stored itself
  // (NewStringUTF).
  for (const char* value : {"one", "two", "\xF6", "J\xC3\xBC"}) writeRaw(value, REG_SZ, "x");
  const struct {
    Failing function;
    int nth;
  } cases[] = {
      {Failing::FindClass, 1}, {Failing::NewObjectArray, 1}, {Failing::NewStringUTF, 1},
      {Failing::NewString, 1}, {Failing::NewString, 2},      {Failing::NewString, 3},
  };
  for (const auto& c : cases) {
    jvm.failCall(c.function, c.nth);
    EXPECT_EQ(n.getValuesNames(env, key()), nullptr) << static_cast<int>(c.function) << " " << c.nth;
    EXPECT_FALSE(jvm.pendingException().empty());
    jvm.clearException();
    EXPECT_EQ(keysLeftOpen(), 0u);
  }
  const struct {
    const char* what;
    DWORD type;
    std::string data;
    Failing function;
  } values[] = {
      {"text as stored", REG_SZ, "x", Failing::NewString},
      {"the client's own text", REG_SZ, "J\xC3\xBC", Failing::NewStringUTF},
      {"bytes of modified UTF-8", REG_BINARY, "5", Failing::NewStringUTF},
      {"bytes decoded", REG_BINARY, "5\x80", Failing::NewString},
  };
  for (const auto& v : values) {
    writeRaw("value", v.type, v.data);
    jvm.failCall(v.function);
    EXPECT_EQ(n.getValue(env, key(), s("value")), nullptr) << v.what;
    EXPECT_EQ(jvm.pendingException(), "java/lang/OutOfMemoryError") << v.what;
    jvm.clearException();
  }
}

}  // namespace
