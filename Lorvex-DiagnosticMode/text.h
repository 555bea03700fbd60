// Growable strings whose allocation failures are values, not exceptions:
// the launcher has no exception runtime, and a failed allocation must end in
// a message to the user, never in an abort. Text holds bytes (the launcher's
// texts and what the ANSI functions give); WideText holds UTF-16 units on
// Windows (what the wide functions take and give).
#ifndef LORVEX_TEXT_H
#define LORVEX_TEXT_H

#include <cstddef>

namespace lorvex {

// Units of any value, NUL included, always followed by a terminator. The
// first append whose memory can't be had marks the text failed: it keeps
// what it held, and every later append does nothing and answers false, so
// a composition can be checked once at its end.
template <typename Unit>
class BasicText {
 public:
  BasicText() = default;
  ~BasicText();
  BasicText(const BasicText&) = delete;
  BasicText& operator=(const BasicText&) = delete;

  bool append(const Unit* units, std::size_t count);
  bool append(const Unit* cString);
  bool append(const BasicText& other) { return append(other.data(), other.size()); }
  bool appendChar(Unit c) { return append(&c, 1); }
  bool appendDecimal(unsigned value);

  // Room for `count` more units at the end, set to zero, for a system call
  // to fill; null when memory failed. truncate then drops what it left unused.
  Unit* extend(std::size_t count);

  // Drops the units from `size` on; a larger size changes nothing.
  void truncate(std::size_t size);

  const Unit* data() const { return units_ != nullptr ? units_ : kEmpty; }
  const Unit* c_str() const { return data(); }
  std::size_t size() const { return size_; }
  bool failed() const { return failed_; }

 private:
  static constexpr Unit kEmpty[1] = {};

  bool reserve(std::size_t size);

  Unit* units_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool failed_ = false;
};

using Text = BasicText<char>;
using WideText = BasicText<wchar_t>;

}  // namespace lorvex

#endif
