// The property file's words as the Java runtime's argument text: a pure rule
// over the file's bytes, fed piece by piece as they are read, so that memory
// stays bounded whatever the file's size. No system call.
#ifndef LORVEX_PROPERTY_WORDS_H
#define LORVEX_PROPERTY_WORDS_H

#include <cstddef>

#include "text.h"

namespace lorvex {

// The reader's state between pieces. The argument text holds the words in
// file order, each followed by one blank, up to the end marker "/**"; a file
// that is empty or ends in separators gives one blank more.
struct PropertyWords {
  Text argumentText;
  // More than `limit` bytes of argument text: only the first `limit` are
  // kept and reading stopped, since no command line could carry the rest.
  bool overLong = false;
  // The content ended (end marker, 0x1A, over-long, or finished): later
  // bytes are not looked at.
  bool ended = false;

  // Internal: where the word being read starts in argumentText.
  bool inWord = false;
  std::size_t wordStart = 0;
  std::size_t limit = 0;
};

// Starts a reader that keeps at most `limit` bytes of argument text.
void startPropertyWords(PropertyWords& words, std::size_t limit);

// Takes the next bytes of the file as stored (in text mode: CR LF reads as
// LF, the first 0x1A ends the content). Returns whether more bytes are
// wanted: false once the content has ended or the text's memory failed.
bool readPropertyBytes(PropertyWords& words, const char* bytes, std::size_t count);

// The end of the file (or a read error, which ends it the same way).
void finishPropertyWords(PropertyWords& words);

}  // namespace lorvex

#endif
