/*
 * Each message is made of a fixed frame with a text from the system between its parts. The byte
 * form goes to the trace, and the UTF-16 form goes to a message box. The long information text is
 * also defined here.
 */
#include "texts.h"

#include "lorvex_config.h"
#include "windows1252.h"

namespace lorvex {

// The first two appends' answers are not checked. A failed Text makes every later append answer
// false, so the last append's answer covers all three.
bool composeMessage(Text& message, const FramedMessage& frame, const char* part) {
  message.append(frame.before);
  message.append(part);
  return message.append(frame.after);
}

// The frame's bytes are widened one unit per byte by the Windows-1252 rule, while the part is
// already UTF-16 and is appended unchanged.
bool composeMessage(WideText& message, const FramedMessage& frame, const WideText& part) {
  appendWindows1252(message, frame.before);
  message.append(part);
  return appendWindows1252(message, frame.after);
}

// Each escape is split from a following hex letter (as in "ge\xF6" "ffnet"), or the escape would
// take in the letter. LORVEX_SUPPORT_EMAIL is joined by literal concatenation, so it must expand
// to a string literal.
const char kInformationMessage[] =
    "Der Zantiq wird nun im Diagnosemodus gestartet.\n"
    "\n"
    "Falls ein unerwartetes Problem auftreten sollte oder der  Zantiq "
    "abst\xFCrzt,\n"
    "wechseln Sie bitte in das DOS Fenster, welches im Hintergrund "
    "ge\xF6" "ffnet wurde,\n"
    "und dr\xFC" "cken Sie die Tastenkombination \"Strg\" und \"Pause\".\n"
    "\n"
    "Dadurch wird eine Diagnosedatei erzeugt, die Mervalon die "
    "Problembehebung erheblich erleichtert.\n"
    "Die erzeugte Diagnosedatei finden Sie im Installationsverzeichnis "
    "des Zantiqs.\n"
    "Sie beginnt mit \"diagnostic.log...\"\n"
    "\n"
    "Schicken Sie diese Datei bitte im Anhang einer E-Mail an \""
    LORVEX_SUPPORT_EMAIL "\".\n"
    "Weitere Informationen k\xF6nnen Sie der Datei \"diagnostic_readme.txt\" "
    "entnehmen,\n"
    "die sich ebenfalls im  Installationsverzeichnis befindet.";

}  // namespace lorvex
