/*
 * Checks the launcher's fixed message texts. The information message is compared byte for byte in
 * Windows-1252 with LF line ends. The framed messages are checked through composeMessage, which
 * puts a frame's text before and after a part. This is done once for narrow Text and once for
 * WideText, where the part keeps characters the code page lacks.
 */
#include "texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "lorvex_config.h"
#include "rule_adapters.h"

namespace lorvex {
namespace {

TEST(InformationMessage, IsThirteenLinesOfWindows1252JoinedByLf) {
  // Each umlaut byte is split from the next literal ("\xF6" "ffnet") because a hex escape would
  // otherwise swallow the following hex digits such as f or c; the support address comes in by
  // literal concatenation.
  const std::string expected =
      "Der Zantiq wird nun im Diagnosemodus gestartet.\n"
      "\n"
      "Falls ein unerwartetes Problem auftreten sollte oder der  Zantiq abst\xFCrzt,\n"
      "wechseln Sie bitte in das DOS Fenster, welches im Hintergrund ge\xF6" "ffnet wurde,\n"
      "und dr\xFC" "cken Sie die Tastenkombination \"Strg\" und \"Pause\".\n"
      "\n"
      "Dadurch wird eine Diagnosedatei erzeugt, die Mervalon die Problembehebung "
      "erheblich erleichtert.\n"
      "Die erzeugte Diagnosedatei finden Sie im Installationsverzeichnis des Zantiqs.\n"
      "Sie beginnt mit \"diagnostic.log...\"\n"
      "\n"
      "Schicken Sie diese Datei bitte im Anhang einer E-Mail an \"" LORVEX_SUPPORT_EMAIL
      "\".\n"
      "Weitere Informationen k\xF6nnen Sie der Datei \"diagnostic_readme.txt\" entnehmen,\n"
      "die sich ebenfalls im  Installationsverzeichnis befindet.";
  const std::string message = kInformationMessage;
  EXPECT_EQ(message, expected);
  // Thirteen lines joined by LF means exactly twelve LF when the text has no CR and no trailing
  // LF.
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 12);
  EXPECT_EQ(message.find('\r'), std::string::npos);
  EXPECT_NE(message.back(), '\n');
}

// The frame is expected to give a Text made of its text before the part, the part, then its text
// after.
std::string composed(const FramedMessage& frame, const std::string& part) {
  Text message;
  EXPECT_TRUE(composeMessage(message, frame, part.c_str()));
  return testing::str(message);
}

TEST(Messages, NameThePathOrFile) {
  EXPECT_EQ(composed(kMessageMissingFile, "portable.properties"),
            "Konnte die Datei portable.properties nicht finden!");
  // An empty part leaves the two blanks around it side by side.
  EXPECT_EQ(composed(kMessageMissingFile, ""), "Konnte die Datei  nicht finden!");
  EXPECT_EQ(composed(kMessageDirectoryNotCreated, "D:\\x\\Zantiq-Portable"),
            "Konnte das Verzeichns 'D:\\x\\Zantiq-Portable' nicht anlegen!");
}

TEST(Messages, TellWhyAnUnnameableDirectoryIsRefused) {
  EXPECT_EQ(composed(kMessageUnnameableDirectory, "D:\\Invest\\Zantiq"),
            "Der Zantiq kann nicht aus dem Verzeichnis\n"
            "D:\\Invest\\Zantiq\n"
            "gestartet werden: Sein Name enth\xE4lt Zeichen, die Windows mit der eingestellten "
            "Sprache f\xFCr Unicode-inkompatible Programme nicht darstellen kann.\n"
            "\n"
            "Bitte verschieben Sie das Installationsverzeichnis an einen Ort wie C:\\Zantiq.");
}

// The box's form: the fixed texts in UTF-16, the part as it came.
TEST(Messages, ComposeTheirUtf16FormAroundAUtf16Part) {
  WideText part;
  // The Cyrillic characters have no Windows-1252 byte, so only the wide form can carry such a
  // directory name.
  ASSERT_TRUE(part.append(L"D:\\\u0418\u043D\u0432\u0435\u0441\u0442"));
  WideText message;
  ASSERT_TRUE(composeMessage(message, kMessageUnnameableDirectory, part));
  const std::wstring text(message.data(), message.size());
  const std::wstring start =
      L"Der Zantiq kann nicht aus dem Verzeichnis\nD:\\\u0418\u043D\u0432\u0435\u0441\u0442\n";
  EXPECT_EQ(text.substr(0, start.size()), start);
  EXPECT_NE(text.find(L"enth\u00E4lt"), std::wstring::npos);
  EXPECT_NE(text.find(L"f\u00FCr"), std::wstring::npos);
  // The size proves that no unit was added or lost: each byte of the narrow frame becomes one
  // UTF-16 unit, and the part adds its 9 units (3 for "D:\" plus 6 Cyrillic).
  EXPECT_EQ(message.size(), std::strlen(kMessageUnnameableDirectory.before) + part.size() +
                                std::strlen(kMessageUnnameableDirectory.after));
}

}  // namespace
}  // namespace lorvex
