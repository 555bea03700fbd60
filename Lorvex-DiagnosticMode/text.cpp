#include "text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lorvex {

template <typename Unit>
BasicText<Unit>::~BasicText() {
  std::free(units_);
}

// Room for `size` units and the terminator. Capacity doubles, so appending
// unit by unit costs a constant per unit; sizes that can't be represented
// in bytes fail like memory that can't be had.
template <typename Unit>
bool BasicText<Unit>::reserve(std::size_t size) {
  if (failed_) return false;
  if (size < capacity_) return true;
  if (size >= PTRDIFF_MAX / 2 / sizeof(Unit)) {
    failed_ = true;
    return false;
  }
  std::size_t capacity = capacity_ < 64 ? 64 : capacity_;
  while (capacity <= size) capacity *= 2;
  Unit* units = static_cast<Unit*>(std::realloc(units_, capacity * sizeof(Unit)));
  if (units == nullptr) {
    failed_ = true;
    return false;
  }
  units_ = units;
  capacity_ = capacity;
  return true;
}

template <typename Unit>
bool BasicText<Unit>::append(const Unit* units, std::size_t count) {
  if (count > PTRDIFF_MAX - size_ || !reserve(size_ + count)) {
    failed_ = true;
    return false;
  }
  if (count > 0) std::memcpy(units_ + size_, units, count * sizeof(Unit));
  size_ += count;
  units_[size_] = Unit();
  return true;
}

template <typename Unit>
bool BasicText<Unit>::append(const Unit* cString) {
  std::size_t length = 0;
  while (cString[length] != Unit()) ++length;
  return append(cString, length);
}

template <typename Unit>
bool BasicText<Unit>::appendDecimal(unsigned value) {
  Unit digits[16];
  std::size_t first = sizeof digits / sizeof digits[0];
  do {
    digits[--first] = static_cast<Unit>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return append(digits + first, sizeof digits / sizeof digits[0] - first);
}

template <typename Unit>
Unit* BasicText<Unit>::extend(std::size_t count) {
  const std::size_t start = size_;
  if (count > PTRDIFF_MAX - size_ || !reserve(size_ + count)) {
    failed_ = true;
    return nullptr;
  }
  std::memset(units_ + start, 0, (count + 1) * sizeof(Unit));
  size_ += count;
  return units_ + start;
}

template <typename Unit>
void BasicText<Unit>::truncate(std::size_t size) {
  if (size >= size_) return;
  size_ = size;
  units_[size_] = Unit();
}

// The members defined here, for both kinds of text; the inline ones are
// made where they are used, so that the launcher carries no code it never
// calls.
template BasicText<char>::~BasicText();
template bool BasicText<char>::append(const char*, std::size_t);
template bool BasicText<char>::append(const char*);
template bool BasicText<char>::appendDecimal(unsigned);
template char* BasicText<char>::extend(std::size_t);
template void BasicText<char>::truncate(std::size_t);

template BasicText<wchar_t>::~BasicText();
template bool BasicText<wchar_t>::append(const wchar_t*, std::size_t);
template bool BasicText<wchar_t>::append(const wchar_t*);
template wchar_t* BasicText<wchar_t>::extend(std::size_t);
template void BasicText<wchar_t>::truncate(std::size_t);

}  // namespace lorvex
