// A growable byte string whose allocation failures are values, not
// exceptions: the launcher has no exception runtime, and a failed
// allocation must end in a message to the user, never in an abort.
#ifndef LORVEX_TEXT_H
#define LORVEX_TEXT_H

#include <cstddef>

namespace lorvex {

// Bytes of any value, NUL included, always followed by a terminator. The
// first append whose memory can't be had marks the text failed: it keeps
// what it held, and every later append does nothing and answers false, so
// a composition can be checked once at its end.
class Text {
 public:
  Text() = default;
  ~Text();
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;

  bool append(const char* bytes, std::size_t count);
  bool append(const char* cString);
  bool append(const Text& other) { return append(other.data(), other.size()); }
  bool appendChar(char c) { return append(&c, 1); }
  bool appendDecimal(unsigned value);

  // Drops the bytes from `size` on; a larger size changes nothing.
  void truncate(std::size_t size);

  const char* data() const { return bytes_ != nullptr ? bytes_ : ""; }
  const char* c_str() const { return data(); }
  std::size_t size() const { return size_; }
  bool failed() const { return failed_; }

 private:
  bool reserve(std::size_t size);

  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool failed_ = false;
};

}  // namespace lorvex

#endif
