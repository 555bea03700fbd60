#include "property_words.h"

#include <cstring>

#include "texts.h"

namespace lorvex {

namespace {

// The white-space bytes of the "C" locale, and NUL: a NUL ends a word and is
// passed over like a separator, so that the reader always moves on.
//
// Text mode reads CR LF as LF. Both are separators, so dropping the CR never
// joins or splits a word and never changes where the content ends in
// separators: the reader needs no state for it, and a CR and its LF may
// arrive in different pieces.
bool isSeparator(char c) {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ': case '\0':
      return true;
    default:
      return false;
  }
}

const std::size_t kMarkerLength = sizeof kPropertyEndMarker - 1;

std::size_t wordLength(const PropertyWords& words) {
  return words.argumentText.size() - words.wordStart;
}

// Whether the word's bytes so far are the end marker's first bytes.
bool wordBeginsMarker(const PropertyWords& words) {
  return wordLength(words) <= kMarkerLength &&
         std::memcmp(words.argumentText.data() + words.wordStart, kPropertyEndMarker,
                     wordLength(words)) == 0;
}

// Whether the word being read may still turn out to be the end marker. Such
// bytes are held beyond the limit, since the marker is never part of the
// argument text.
bool mayBeMarker(const PropertyWords& words) {
  return words.inWord && wordBeginsMarker(words);
}

void end(PropertyWords& words) {
  words.ended = true;
  words.inWord = false;
}

// Called after every append: past the limit, and not merely holding what may
// be the marker, the text is cut to the limit and the reading ends.
void checkLimit(PropertyWords& words) {
  if (words.argumentText.size() <= words.limit || mayBeMarker(words)) return;
  words.argumentText.truncate(words.limit);
  words.overLong = true;
  end(words);
}

void endWord(PropertyWords& words) {
  words.inWord = false;
  if (wordLength(words) == kMarkerLength && wordBeginsMarker(words)) {
    words.argumentText.truncate(words.wordStart);
    end(words);
    return;
  }
  words.argumentText.appendChar(' ');
  checkLimit(words);
}

}  // namespace

void startPropertyWords(PropertyWords& words, std::size_t limit) {
  words.argumentText.truncate(0);
  words.overLong = false;
  words.ended = false;
  words.inWord = false;
  words.wordStart = 0;
  words.limit = limit;
}

bool readPropertyBytes(PropertyWords& words, const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count && !words.ended && !words.argumentText.failed(); ++i) {
    const char c = bytes[i];
    if (c == '\x1A') {
      finishPropertyWords(words);
    } else if (isSeparator(c)) {
      if (words.inWord) endWord(words);
    } else {
      // A run of word bytes is appended at once.
      std::size_t run = i + 1;
      while (run < count && bytes[run] != '\x1A' && !isSeparator(bytes[run])) ++run;
      if (!words.inWord) {
        words.inWord = true;
        words.wordStart = words.argumentText.size();
      }
      words.argumentText.append(bytes + i, run - i);
      checkLimit(words);
      i = run - 1;
    }
  }
  return !words.ended && !words.argumentText.failed();
}

// A word still being read ends with the content; content that is empty or
// ends in separators ends with an empty word, which still gets its blank.
void finishPropertyWords(PropertyWords& words) {
  if (words.ended) return;
  if (words.inWord) {
    endWord(words);
  } else {
    words.argumentText.appendChar(' ');
    checkLimit(words);
  }
  end(words);
}

}  // namespace lorvex
