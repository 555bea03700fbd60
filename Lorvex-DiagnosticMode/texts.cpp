#include "texts.h"

#include "lorvex_config.h"

namespace lorvex {

bool missingFileMessage(Text& message, const char* name) {
  message.append("Konnte die Datei ");
  message.append(name);
  return message.append(" nicht finden!");
}

bool directoryNotCreatedMessage(Text& message, const char* path) {
  message.append("Konnte das Verzeichns '");
  message.append(path);
  return message.append("' nicht anlegen!");
}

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
