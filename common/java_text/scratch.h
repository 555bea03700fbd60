// Room for text whose length is known only at run time: inside the object
// itself, that is on the caller's stack, when it fits, else in one block of
// the process heap that the object frees when it ends, on every path. A
// block that can't be had is a value (null), never an exception.
#ifndef JAVA_TEXT_SCRATCH_H
#define JAVA_TEXT_SCRATCH_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

template <typename T, std::size_t InlineCount>
class Scratch {
 public:
  Scratch() = default;
  ~Scratch() { release(); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Room for `count` elements, valid until the next call or the object's
  // end; null when the heap has no block that large.
  T* room(std::size_t count) {
    release();
    if (count <= InlineCount) return inline_;
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    heap_ = static_cast<T*>(HeapAlloc(GetProcessHeap(), 0, count * sizeof(T)));
    return heap_;
  }

 private:
  void release() {
    if (heap_ != nullptr) HeapFree(GetProcessHeap(), 0, heap_);
    heap_ = nullptr;
  }

  T inline_[InlineCount];
  T* heap_ = nullptr;
};

#endif
