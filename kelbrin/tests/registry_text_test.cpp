// Text beyond ASCII between Java and the registry, under whatever ANSI code
// page the test runs (CTest runs these tests again with code pages 1251 and
// 932). The natives read through the wide functions and decide per string:
// the client's own text (its modified UTF-8, stored through the ANSI
// functions) reads back as it always did, and any other text as the UTF-16
// that Windows stored. What exists is looked up by the JVM's bytes first,
// then by the Java string's UTF-16.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "registry_fixture.h"
#include "test_program.h"

namespace {

class RegistryText : public RegistryKeyTest {
 protected:
  // True when the ANSI code page gives each byte 0x01 to 0xFF a character of
  // its own and takes that character back to the byte: then whatever bytes
  // the client stores through the ANSI functions come back as they were (so
  // on every Western and Cyrillic Windows; not in a double-byte code page,
  // where most byte pairs are one character or none).
  static bool everyByteRoundTrips() {
    for (int byte = 1; byte < 0x100; ++byte) {
      const char in = static_cast<char>(byte);
      wchar_t unit;
      if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &in, 1, &unit, 1) != 1) return false;
      char out[4];
      BOOL usedDefault = FALSE;
      if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &unit, 1, out, sizeof out, nullptr, &usedDefault) != 1 ||
          usedDefault || out[0] != in)
        return false;
    }
    return true;
  }

  // The JVM's modified UTF-8 of a Java text, as setValue and create give it
  // to the ANSI functions.
  std::string javaBytes(const std::u16string& text) { return *jvm.text(jvm.utf16String(text)); }

  // A code page of characters of more than one byte (double-byte, UTF-8).
  static bool multiByteCodePage() {
    CPINFO info;
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1;
  }
};

// Text as other programs store it, in any script: each reads back whole
// whatever the ANSI code page, is listed by its own name, and every listed
// name opens its value or its key again.
const struct {
  const char* what;
  std::u16string name;
  std::u16string data;
} otherPrograms[] = {
    {"a Polish name in a path", u"Pfad", u"C:\\Users\\\u0141ukasz\\Documents\\Zantiq"},
    {"German", u"Gr\u00F6\u00DFe", u"Preis 5\u20AC \u2013 K\u00F6ln \u201EDom\u201C"},
    {"Greek", u"\u03A4\u03B9\u03BC\u03AE", u"\u0394\u03B5\u03BB\u03C4\u03AF\u03BF \u03C4\u03B9\u03BC\u03CE\u03BD"},
    {"Cyrillic", u"\u0426\u0435\u043D\u0430", u"\u041C\u043E\u0441\u043A\u0432\u0430 \u2116 5"},
    {"Chinese and Japanese", u"\u682A\u4FA1", u"\u6771\u4EAC \u65E5\u672C"},
    {"beyond U+FFFF", u"\U0001D11E Noten", u"\U0001F4C8 Kurs \U0001D11E"},
};

TEST_F(RegistryText, ValuesOtherProgramsStoredReadWholeByTheNamesListed) {
  Names16 stored;
  for (const auto& t : otherPrograms) {
    writeWide(u"", t.name, t.data);
    stored.push_back(t.name);
  }
  const Names16 listed = names16(n.getValuesNames(env, key()));
  ASSERT_EQ(sorted(listed), sorted(stored));
  for (const auto& t : otherPrograms) {
    calls.clear();
    EXPECT_EQ(jvm.utf16(n.getValue(env, key(), s16(t.name))), t.data) << t.what;
    // By its UTF-16 when its bytes found nothing.
    EXPECT_EQ(widePathsOf("RegQueryValueExW").back(), t.name) << t.what;
  }
  for (const auto& t : otherPrograms) {
    EXPECT_TRUE(n.deleteValue(env, key(), s16(t.name))) << t.what;
    EXPECT_FALSE(wideValueExists(u"", t.name)) << t.what;
  }
  EXPECT_EQ(names16(n.getValuesNames(env, key())), Names16{});
}

TEST_F(RegistryText, KeysOtherProgramsNamedAreListedAndOpenedByTheirNames) {
  Names16 stored;
  for (const auto& t : otherPrograms) {
    writeWide(t.name, u"Stand", t.data);
    stored.push_back(t.name);
  }
  ASSERT_EQ(sorted(names16(n.getSubkeysNames(env, key()))), sorted(stored));
  for (const auto& t : otherPrograms) {
    jobject k = key16(t.name);
    EXPECT_EQ(jvm.utf16(n.getValue(env, k, s("Stand"))), t.data) << t.what;
    EXPECT_EQ(names16(n.getValuesNames(env, k)), Names16{u"Stand"}) << t.what;
    EXPECT_EQ(names16(n.getSubkeysNames(env, k)), Names16{}) << t.what;
    EXPECT_TRUE(n.setValue(env, k, s("own"), s("x"))) << t.what;
    EXPECT_TRUE(wideValueExists(t.name, u"own")) << t.what;
    EXPECT_TRUE(n.deleteValue(env, k, s("own"))) << t.what;
    EXPECT_TRUE(n.deleteValue(env, k, s("Stand"))) << t.what;
    calls.clear();
    EXPECT_FALSE(n.remove(env, k)) << t.what;  // false: deleted
    // By the path's UTF-16 when its bytes found nothing.
    const std::wstring path = wideKeyPath(t.name);
    std::vector<std::u16string> widePaths;
    if (t.name != u"Pfad") widePaths.push_back(std::u16string(path.begin(), path.end()));
    EXPECT_EQ(widePathsOf("RegDeleteKeyW"), widePaths) << t.what;
    EXPECT_FALSE(wideKeyExists(t.name)) << t.what;
  }
}

// What the client stores keeps the bytes it always had (the JVM's modified
// UTF-8 through the ANSI functions) and reads back as it was written, found
// by its own bytes at once, listed as the text it was given.
TEST_F(RegistryText, ValuesAndKeysTheClientStoredReadBackAsTheyWere) {
  if (!everyByteRoundTrips()) GTEST_SKIP() << "the client's bytes don't all round-trip through code page " << GetACP();
  const std::u16string texts[] = {
      u"J\u00FCrgen \u20AC \u4E2D",                 // Jürgen € 中
      u"Gr\u00F6\u00DFe",                           // Größe
      u"\u0426\u0435\u043D\u0430 \u2116 5",         // Цена № 5
      u"\u0141ukasz \U0001D11E",                    // Łukasz 𝄞
      u"\u00C3\u00BC and \u00E4",                   // Ã¼ and ä: text that looks like modified UTF-8
  };
  for (const std::u16string& text : texts) {
    const std::string bytes = javaBytes(text);
    calls.clear();
    ASSERT_TRUE(n.setValue(env, key(), s16(text), s16(text)));
    EXPECT_EQ(pathsOf("RegSetValueExA"), std::vector<std::string>{bytes});
    for (const RegistryCall& c : calls) {
      if (c.function == "RegSetValueExA") {
        EXPECT_EQ(c.data, bytes);
      }
    }

    calls.clear();
    EXPECT_EQ(jvm.utf16(n.getValue(env, key(), s16(text))), text);
    EXPECT_EQ(count("RegQueryValueExW"), 1);
    EXPECT_EQ(jvm.callLog().back(), "NewStringUTF");
    EXPECT_EQ(names16(n.getValuesNames(env, key())), Names16{text});
    calls.clear();
    EXPECT_TRUE(n.deleteValue(env, key(), s16(text)));
    EXPECT_EQ(count("RegDeleteValueA"), 1);
    EXPECT_EQ(count("RegDeleteValueW"), 0);

    calls.clear();
    EXPECT_FALSE(n.create(env, key16(text)));
    EXPECT_EQ(pathsOf("RegCreateKeyExA").back(), scratch_ + "\\" + bytes);
    EXPECT_EQ(names16(n.getSubkeysNames(env, key())), Names16{text});
    EXPECT_TRUE(n.setValue(env, key16(text), s("v"), s("x")));
    EXPECT_EQ(jvm.text(n.getValue(env, key16(text), s("v"))), "x");
    EXPECT_TRUE(n.deleteValue(env, key16(text), s("v")));
    calls.clear();
    EXPECT_FALSE(n.remove(env, key16(text)));
    EXPECT_EQ(count("RegDeleteKeyA"), 1);
    EXPECT_EQ(names16(n.getSubkeysNames(env, key())), Names16{});
  }
}

// A key another program named and one the client created under the same
// text: both are listed as that text, and a lookup finds the client's first.
TEST_F(RegistryText, TheClientsKeyIsFoundBeforeAnotherProgramsOfTheSameText) {
  if (!everyByteRoundTrips()) GTEST_SKIP() << "the client's bytes don't all round-trip through code page " << GetACP();
  const std::u16string subkey = u"\u00DCbersicht \u2013 5 \u20AC";  // Übersicht – 5 €
  writeWide(subkey, u"Stand", u"other");
  EXPECT_FALSE(n.create(env, key16(subkey)));
  EXPECT_TRUE(n.setValue(env, key16(subkey), s("Stand"), s("own")));
  EXPECT_EQ(names16(n.getSubkeysNames(env, key())), (Names16{subkey, subkey}));
  EXPECT_EQ(jvm.text(n.getValue(env, key16(subkey), s("Stand"))), "own");
  EXPECT_TRUE(n.deleteValue(env, key16(subkey), s("Stand")));
  EXPECT_FALSE(n.remove(env, key16(subkey)));  // the key create made
  EXPECT_TRUE(wideKeyExists(subkey));
  EXPECT_EQ(jvm.text(n.getValue(env, key16(subkey), s("Stand"))), "other");
  EXPECT_TRUE(n.deleteValue(env, key16(subkey), s("Stand")));
  EXPECT_FALSE(n.remove(env, key16(subkey)));  // the other program's
  EXPECT_FALSE(wideKeyExists(subkey));
  EXPECT_TRUE(n.remove(env, key16(subkey)));
}

// The decision per string, as built: a text that the ANSI code page holds
// exactly and whose bytes there are modified UTF-8 with a byte above 0x7F
// reads as that modified UTF-8 decodes (NewStringUTF); every other text as
// stored (NewString). Each text is stored by another program (as a value's
// data and as a value's name), so the table also shows what the rule can't
// tell from the client's own text.
TEST_F(RegistryText, EachStringReadsByItsFormInTheAnsiCodePage) {
  const UINT page = GetACP();
  if (page != 1252 && page != 1251) GTEST_SKIP() << "the table spells code pages 1252 and 1251, not " << page;
  struct Read {
    std::u16string text;
    const char* made;
  };
  const std::u16string jurgen = u"J\u00FCrgen";
  const struct {
    const char* what;
    std::u16string stored;
    Read in1252, in1251;
  } cases[] = {
      {"ASCII", u"abc", {u"abc", "NewString"}, {u"abc", "NewString"}},
      {"Jürgen as another program stores it", jurgen, {jurgen, "NewString"}, {jurgen, "NewString"}},
      {"Jürgen as the client stores it under 1252", u"J\u00C3\u00BCrgen", {jurgen, "NewStringUTF"},
       {u"J\u00C3\u00BCrgen", "NewString"}},
      {"Jürgen as the client stores it under 1251", u"J\u0413\u0458rgen", {u"J\u0413\u0458rgen", "NewString"},
       {jurgen, "NewStringUTF"}},
      {"a letter neither code page has", u"\u0141ukasz", {u"\u0141ukasz", "NewString"},
       {u"\u0141ukasz", "NewString"}},
      {"Cyrillic", u"\u0426\u0435\u043D\u0430", {u"\u0426\u0435\u043D\u0430", "NewString"},
       {u"\u0426\u0435\u043D\u0430", "NewString"}},
      {"a lead byte alone under 1252 (\u00C3)", u"x\u00C3", {u"x\u00C3", "NewString"}, {u"x\u00C3", "NewString"}},
      {"\u00C3\u20AC: C3 80 under 1252, which is modified UTF-8 for \u00C0", u"\u00C3\u20AC",
       {u"\u00C0", "NewStringUTF"}, {u"\u00C3\u20AC", "NewString"}},
      {"a 4-byte form under 1252, which modified UTF-8 lacks", u"\u00F0\u009D\u201E\u017E",
       {u"\u00F0\u009D\u201E\u017E", "NewString"}, {u"\u00F0\u009D\u201E\u017E", "NewString"}},
      {"two 3-byte surrogates under 1252", u"\u00ED\u00A0\u00B4\u00ED\u00B4\u017E", {u"\U0001D11E", "NewStringUTF"},
       {u"\u00ED\u00A0\u00B4\u00ED\u00B4\u017E", "NewString"}},
      {"beyond U+FFFF", u"\U0001D11E", {u"\U0001D11E", "NewString"}, {u"\U0001D11E", "NewString"}},
      // Not held exactly, though a lax form would be modified UTF-8: \u0110
      // is D0 by best fit under 1252, and a letter the code page lacks
      // becomes the default character.
      {"\u0110\u00BC, D0 BC under 1252 by best fit only", u"\u0110\u00BC", {u"\u0110\u00BC", "NewString"},
       {u"\u0110\u00BC", "NewString"}},
      {"\u00C3\u00BC beside a letter neither code page has", u"\u00C3\u00BC\u4E2D", {u"\u00C3\u00BC\u4E2D", "NewString"},
       {u"\u00C3\u00BC\u4E2D", "NewString"}},
  };
  for (const auto& c : cases) {
    const Read& read = page == 1252 ? c.in1252 : c.in1251;
    writeWide(u"data", u"v", c.stored);
    EXPECT_EQ(jvm.utf16(n.getValue(env, key("data"), s("v"))), read.text) << c.what;
    EXPECT_EQ(jvm.callLog().back(), read.made) << c.what;
    writeWide(u"name", c.stored, u"x");
    EXPECT_EQ(names16(n.getValuesNames(env, key("name"))), Names16{read.text}) << c.what;
    // The name as listed opens the value.
    EXPECT_TRUE(n.deleteValue(env, key("name"), s16(read.text))) << c.what;
  }
}

// The second lookup runs only for text beyond ASCII that found nothing by
// its bytes, and it gives the wide function the Java string's UTF-16.
TEST_F(RegistryText, LookupsTryTheJavaTextOnlyWhenTheBytesFindNothing) {
  // Wine's ANSI key functions take at most 260 characters of path and answer
  // ERROR_MORE_DATA beyond, which is no "not found": then the path is not
  // looked up again. Windows takes them.
  const bool wine = test_program::runningUnderWine();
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
      {"a letter no ANSI code page has", u"\U0001D11E", 2, 2},
      {"U+0000 beside an umlaut, which no UTF-16 name can hold", std::u16string(u"\u00F6\0x", 3), 1, 1},
      // Beyond the stack's room for a name's UTF-16. A key's name has at most
      // 255 characters, and so has the JVM's bytes for it read as ANSI text.
      {"600 umlauts in six names", sixNamesOf100Umlauts, 2, wine ? 1 : 2},
  };
  for (const auto& c : cases) {
    const std::u16string asRead = [&] {
      std::wstring units = test_program::wideFrom(javaBytes(c.text));
      return std::u16string(units.begin(), units.end());
    }();
    calls.clear();
    EXPECT_EQ(n.getValue(env, key(), s16(c.text)), nullptr) << c.what;
    EXPECT_FALSE(n.deleteValue(env, key(), s16(c.text))) << c.what;
    ASSERT_EQ(count("RegQueryValueExW"), c.lookups) << c.what;
    // Only in a multi-byte code page, after the first: the name as only the
    // ANSI function may spell it.
    EXPECT_EQ(count("RegQueryValueExA"), multiByteCodePage() && c.text != u"missing" ? 1 : 0) << c.what;
    // First the JVM's bytes as the ANSI functions read them, then the text.
    EXPECT_EQ(widePathsOf("RegQueryValueExW")[0], asRead) << c.what;
    if (c.lookups == 2) {
      EXPECT_EQ(widePathsOf("RegQueryValueExW")[1], c.text) << c.what;
    }
    EXPECT_EQ(pathsOf("RegDeleteValueA"), std::vector<std::string>{javaBytes(c.text)}) << c.what;
    EXPECT_EQ(count("RegDeleteValueW"), c.lookups - 1) << c.what;
    calls.clear();
    EXPECT_EQ(n.getValuesNames(env, key16(c.text)), nullptr) << c.what;
    EXPECT_TRUE(n.remove(env, key16(c.text))) << c.what;
    EXPECT_EQ(count("RegOpenKeyExA") + count("RegOpenKeyExW"), c.pathLookups) << c.what;
    EXPECT_EQ(count("RegDeleteKeyA") + count("RegDeleteKeyW"), c.pathLookups) << c.what;
  }
  // A value that exists under its bytes is never looked up twice.
  writeRaw(javaBytes(u"\u00F6").c_str(), REG_SZ, "x");
  calls.clear();
  EXPECT_NE(n.getValue(env, key(), s16(u"\u00F6")), nullptr);
  EXPECT_EQ(count("RegQueryValueExW"), 1);
}

// In a double-byte code page the ANSI functions convert a name's bytes in
// their own way: Wine keeps a lead byte without its trail byte as U+0000 at
// the end of the name, which no terminated text spells. A value the client
// named so (Łukasz 𝄞 ends in such a byte under 932) is found and read
// through the ANSI function, its data as the bytes it gives, as always.
TEST_F(RegistryText, ANameOnlyTheAnsiFunctionsSpellIsReadThroughThem) {
  if (GetACP() != 932) GTEST_SKIP() << "runs under the ANSI code page 932 only";
  const std::u16string name = u"\u0141ukasz \U0001D11E";
  ASSERT_TRUE(n.setValue(env, key(), s16(name), s("Wert")));
  calls.clear();
  EXPECT_EQ(jvm.text(n.getValue(env, key(), s16(name))), "Wert");
  EXPECT_EQ(pathsOf("RegQueryValueExA"), std::vector<std::string>{javaBytes(name)});
  EXPECT_EQ(count("RegQueryValueExW"), 1);
  EXPECT_TRUE(n.deleteValue(env, key(), s16(name)));
  EXPECT_EQ(count("RegDeleteValueA"), 1);
}

// Under a double-byte ANSI code page (Japanese, 932; CTest runs this again
// with LC_ALL=ja_JP.UTF-8, which gives Wine that code page): bytes of data
// of another type are decoded character by character. Bytes that stand for
// no character there (a lead byte without its trail byte) make no text: the
// read gives null, as for data too long, rather than a replaced character.
TEST_F(RegistryText, BytesInADoubleByteCodePage) {
  if (GetACP() != 932) GTEST_SKIP() << "runs under the ANSI code page 932 only";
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

// Data read as bytes (a type other than text): modified UTF-8 reaches Java
// as before (NewStringUTF), any other bytes as the Windows-1252 text they
// are (NewString), every byte of it.
TEST_F(RegistryText, BytesAreReadAsTheTextTheyStandFor) {
  if (GetACP() != 1252) GTEST_SKIP() << "the expected text is Windows-1252's";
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
    EXPECT_EQ(jvm.utf16(n.getValue(env, key(), s("v"))), c.text) << c.what;
    EXPECT_EQ(jvm.callLog().back(), c.made) << c.what;
  }
}

}  // namespace
