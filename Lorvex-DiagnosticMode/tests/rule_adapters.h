// What the launcher's rules' tests share: std::string views of the rules,
// and the whole-file property rule that the streaming reader replaced, kept
// as the reference the reader must agree with.
#ifndef LORVEX_TESTS_RULE_ADAPTERS_H
#define LORVEX_TESTS_RULE_ADAPTERS_H

#include <cstddef>
#include <string>
#include <vector>

#include "paths.h"
#include "property_words.h"
#include "text.h"
#include "texts.h"

namespace lorvex::testing {

inline std::string str(const Text& text) { return std::string(text.data(), text.size()); }

// The content of a file read in text mode, the whole file at once: every
// CR LF reads as LF (a lone CR stays) and the first 0x1A ends the content.
inline std::string wholeFileContent(const std::string& fileBytes) {
  const std::string bytes = fileBytes.substr(0, fileBytes.find('\x1A'));
  std::string content;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    content += bytes[i];
  }
  return content;
}

inline bool isPropertySeparator(char c) {
  return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r');
}

// The argument text of a whole content: each pass skips separators and takes
// one word; when the content ends while skipping, the word is empty and
// still gets its blank.
inline std::string wholeFileWords(const std::string& content) {
  std::string argumentText;
  std::size_t i = 0;
  for (;;) {
    while (i < content.size() && isPropertySeparator(content[i])) ++i;
    const std::size_t start = i;
    while (i < content.size() && !isPropertySeparator(content[i])) ++i;
    const std::string word = content.substr(start, i - start);
    if (word == kPropertyEndMarker) break;
    argumentText += word + ' ';
    if (i == content.size()) break;
  }
  return argumentText;
}

inline std::string wholeFileArgumentText(const std::string& fileBytes) {
  return wholeFileWords(wholeFileContent(fileBytes));
}

struct Streamed {
  std::string argumentText;
  bool overLong = false;
  bool failed = false;
  std::size_t bytesTaken = 0;  // of the file, before the reader wanted no more
};

// The streaming reader fed the file in pieces that end at `borders`
// (ascending offsets) and then in pieces of `pieceSize`.
inline Streamed streamedWords(const std::string& file, const std::vector<std::size_t>& borders,
                              std::size_t limit = kMaxCommandLine,
                              std::size_t pieceSize = 65536) {
  PropertyWords words;
  startPropertyWords(words, limit);
  Streamed result;
  std::size_t at = 0;
  std::size_t next = 0;
  bool wanted = true;
  while (wanted && at < file.size()) {
    std::size_t end = next < borders.size() ? borders[next++] : at + pieceSize;
    if (end > file.size()) end = file.size();
    if (end < at) continue;
    wanted = readPropertyBytes(words, file.data() + at, end - at);
    at = end;
  }
  result.bytesTaken = at;
  finishPropertyWords(words);
  result.argumentText = str(words.argumentText);
  result.overLong = words.overLong;
  result.failed = words.argumentText.failed();
  return result;
}

inline Streamed streamedWords(const std::string& file) { return streamedWords(file, {}); }

// A row of a table of files and what the reader keeps of them.
struct ReaderCase {
  const char* what;
  std::string file;
  std::string argumentText;
  bool overLong;
};

inline std::string javaCommandLine(const std::string& directory, const std::string& arguments) {
  Text argumentText;
  argumentText.append(arguments.data(), arguments.size());
  Text commandLine;
  lorvex::javaCommandLine(commandLine, directory.c_str(), argumentText);
  return str(commandLine);
}

}  // namespace lorvex::testing

#endif
