#include "text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lorvex {

Text::~Text() { std::free(bytes_); }

// Room for `size` bytes and the terminator. Capacity doubles, so appending
// byte by byte costs a constant per byte; sizes that can't be represented
// fail like memory that can't be had.
bool Text::reserve(std::size_t size) {
  if (failed_) return false;
  if (size < capacity_) return true;
  if (size >= PTRDIFF_MAX / 2) {
    failed_ = true;
    return false;
  }
  std::size_t capacity = capacity_ < 64 ? 64 : capacity_;
  while (capacity <= size) capacity *= 2;
  char* bytes = static_cast<char*>(std::realloc(bytes_, capacity));
  if (bytes == nullptr) {
    failed_ = true;
    return false;
  }
  bytes_ = bytes;
  capacity_ = capacity;
  return true;
}

bool Text::append(const char* bytes, std::size_t count) {
  if (count > PTRDIFF_MAX - size_ || !reserve(size_ + count)) {
    failed_ = true;
    return false;
  }
  if (count > 0) std::memcpy(bytes_ + size_, bytes, count);
  size_ += count;
  bytes_[size_] = '\0';
  return true;
}

bool Text::append(const char* cString) {
  return append(cString, std::strlen(cString));
}

bool Text::appendDecimal(unsigned value) {
  char digits[16];
  std::size_t first = sizeof digits;
  do {
    digits[--first] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return append(digits + first, sizeof digits - first);
}

void Text::truncate(std::size_t size) {
  if (size >= size_) return;
  size_ = size;
  bytes_[size_] = '\0';
}

}  // namespace lorvex
