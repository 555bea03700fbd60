// Room for text whose length is known only at run time: on the caller's
// stack when it fits, else in one block of the process heap that is freed
// when the room's object ends, on every path. A block that can't be had is a
// value (null), never an exception.
#ifndef JAVA_TEXT_SCRATCH_H
#define JAVA_TEXT_SCRATCH_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

// One block of the process heap for `count` elements, freed by release() or
// when the object ends.
template <typename T>
class HeapBlock {
 public:
  HeapBlock() = default;
  ~HeapBlock() { release(); }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;

  // A new block for `count` elements (the one before is freed first); null
  // when the heap has none that large.
  T* take(std::size_t count) {
    release();
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    block_ = static_cast<T*>(HeapAlloc(GetProcessHeap(), 0, count * sizeof(T)));
    return block_;
  }

  void release() {
    if (block_ != nullptr) HeapFree(GetProcessHeap(), 0, block_);
    block_ = nullptr;
  }

 private:
  T* block_ = nullptr;
};

// Room in memory the caller lends and doesn't use meanwhile (the unused end
// of a work buffer on its stack), for up to spareCount elements.
template <typename T>
class SpareRoom {
 public:
  SpareRoom(T* spare, std::size_t spareCount) : spare_(spare), spareCount_(spareCount) {}
  SpareRoom(const SpareRoom&) = delete;
  SpareRoom& operator=(const SpareRoom&) = delete;

  // Room for `count` elements, valid until the next call or the object's
  // end; null when the heap has no block that large.
  T* room(std::size_t count) {
    heap_.release();
    return count <= spareCount_ ? spare_ : heap_.take(count);
  }

 private:
  T* spare_;
  std::size_t spareCount_;
  HeapBlock<T> heap_;
};

// Room inside the object itself, that is on the caller's stack, for up to
// InlineCount elements.
template <typename T, std::size_t InlineCount>
class Scratch {
 public:
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // As SpareRoom::room.
  T* room(std::size_t count) { return room_.room(count); }

 private:
  T inline_[InlineCount];
  SpareRoom<T> room_{inline_, InlineCount};
};

#endif
