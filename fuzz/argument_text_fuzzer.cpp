// Fuzzes the launcher's argument text: a command line in, the text after the
// program's name out, and the scan of that text for "-c" and a file name.
// The first byte of an input picks the code page's lead bytes, the rest is
// the command line (up to its first NUL, as the system hands it over).
#include <cstddef>
#include <cstdint>
#include <string>

#include "arguments.h"
#include "fuzz_check.h"
#include "texts.h"

namespace {

bool noLeadByte(unsigned char) { return false; }
// The lead bytes of a Japanese double-byte code page.
bool leadByteJapanese(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool everyHighByteLeads(unsigned char b) { return b >= 0x80; }

const lorvex::IsLeadByte kLeadByteRules[] = {noLeadByte, leadByteJapanese,
                                             everyHighByteLeads};

// The scan takes any text up to its first NUL, as the system hands it over.
void checkScan(const std::string& text) {
  const lorvex::ArgumentScan scan = lorvex::scanArguments(text.c_str());
  const std::string scanned = text.c_str();
  const std::string name = scan.alternateFileName != nullptr ? scan.alternateFileName : "";
  require(scan.alternateFileName == nullptr || !name.empty(),
          "a name found is never empty");
  require(endsWith(scanned, name), "the file name is a suffix of the argument text");
  require(name.empty() || (name[0] != ' ' && name[0] != '-'),
          "the file name starts after the blanks and options");

  // Every "-c" before the name counts, and nothing else does.
  const std::string options = scanned.substr(0, scanned.size() - name.size());
  std::size_t requests = 0;
  for (std::size_t i = 0; i < options.size();) {
    if (options[i] == '-' && i + 1 < options.size()) {
      if (options[i + 1] == 'c') ++requests;
      i += 2;
    } else {
      ++i;
    }
  }
  require(scan.alternateFileRequests == requests, "one request for each \"-c\" option");

  // Blanks and a "-c" in front change nothing but the request count.
  const std::string prefixedText = "  -c " + text;
  const lorvex::ArgumentScan prefixed = lorvex::scanArguments(prefixedText.c_str());
  require(prefixed.alternateFileRequests == requests + 1, "a leading \"-c\" requests another file");
  require((prefixed.alternateFileName == nullptr) == (scan.alternateFileName == nullptr) &&
              (name.empty() || name == prefixed.alternateFileName),
          "a leading \"-c\" keeps the file name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const lorvex::IsLeadByte isLeadByte = kLeadByteRules[data[0] % 3];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string commandLine = bytes.c_str();

  const std::string text = lorvex::argumentTextFromCommandLine(commandLine.c_str(), isLeadByte);
  require(endsWith(commandLine, text), "the argument text is a suffix of the command line");
  require(text.empty() || static_cast<unsigned char>(text[0]) > 0x20,
          "the argument text starts after the blanks and control characters");
  require(text.size() < commandLine.size() || commandLine.empty(),
          "the program's name is never part of the argument text");

  checkScan(text);
  checkScan(bytes);
  return 0;
}
