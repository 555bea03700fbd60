// Fuzzes the property-file reader: a file's bytes in, read in text mode, and
// the Java runtime's argument text out. The expected text is built here by a
// plain split of the content into words, independent of the reader's loop,
// and the streaming reader is fed the file in pieces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "rule_adapters.h"

namespace {

// The separators of a property file: the "C" locale's white space, and NUL.
bool isSeparator(char c) { return c == '\0' || std::strchr(" \t\n\v\f\r", c) != nullptr; }

std::vector<std::string> splitWords(const std::string& content) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : content) {
    if (!isSeparator(c)) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Each word followed by one blank, up to the end marker; when no marker ends
// the words, content that is empty or ends in separators has one more, empty
// word, which gives one more blank.
std::string expectedArgumentText(const std::string& content) {
  std::string text;
  for (const std::string& word : splitWords(content)) {
    if (word == lorvex::kPropertyEndMarker) return text;
    text += word + ' ';
  }
  if (content.empty() || isSeparator(content.back())) text += ' ';
  return text;
}


// The first byte picks the size of the pieces the reader is fed and a small
// limit; the rest is the file. The streaming reader must give, at any piece
// size, the text the whole-file rule gives, whole when it fits the limit and
// its beginning, marked over-long, when it does not.
void checkStreamed(const std::string& file, const std::string& expected,
                   std::size_t limit, std::size_t pieceSize) {
  const lorvex::testing::Streamed streamed =
      lorvex::testing::streamedWords(file, {}, limit, pieceSize);
  require(!streamed.failed, "the reader's memory holds");
  if (expected.size() <= limit) {
    require(!streamed.overLong, "a text within the limit is not over-long");
    require(streamed.argumentText == expected, "the streamed text is the whole-file text");
  } else {
    require(streamed.overLong, "a text beyond the limit is over-long");
    require(streamed.argumentText == expected.substr(0, limit),
            "an over-long text keeps the whole-file text's beginning");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string content = lorvex::testing::wholeFileContent(bytes);

  const std::size_t end = bytes.find('\x1A');
  require(content.find('\x1A') == std::string::npos, "the content holds no 0x1A");
  if (end != std::string::npos) {
    require(lorvex::testing::wholeFileContent(bytes.substr(0, end)) == content,
            "nothing after the first 0x1A is taken");
  }
  const std::size_t taken = std::min(end, bytes.size());
  std::size_t carriageReturnLineFeeds = 0;
  for (std::size_t i = 0; i + 1 < taken; ++i) {
    if (bytes[i] == '\r' && bytes[i + 1] == '\n') ++carriageReturnLineFeeds;
  }
  require(content.size() == taken - carriageReturnLineFeeds,
          "text mode removes the CR of each CR LF and nothing else");

  const std::string expected = expectedArgumentText(content);
  require(lorvex::testing::wholeFileWords(content) == expected,
          "the whole-file rule gives the words each followed by one blank");

  const std::size_t pieceSize = 1 + data[0] % 13;
  checkStreamed(bytes, expected, lorvex::kMaxCommandLine, pieceSize);
  checkStreamed(bytes, expected, data[0] % 29, pieceSize);
  return 0;
}
