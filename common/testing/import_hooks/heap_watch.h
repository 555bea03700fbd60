// What a library under test allocates, seen at its imports: every block it
// asks of the process heap (HeapAlloc, HeapFree) and every call of its C
// runtime's heap functions (malloc, calloc, realloc, free).
//
// Each block the library asks for is placed so that it ends where a page the
// process may not touch begins, so a write one byte past its end faults at
// once, every run, as does a read of it; the block's bytes start as 0xCD
// (unless it asked for zeroed memory), so that a read of what was never
// written shows. Each HeapFree must give back a block that was handed out.
// An access past a block's end is named on stderr (the block's size and how
// far past it) before the program ends with the access violation.
#ifndef TESTING_HEAP_WATCH_H
#define TESTING_HEAP_WATCH_H

#include <windows.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "import_hook.h"

class HeapWatch {
 public:
  // Hooks the module's heap imports for as long as the object lives; one
  // watch at a time.
  explicit HeapWatch(HMODULE module);
  ~HeapWatch();
  HeapWatch(const HeapWatch&) = delete;
  HeapWatch& operator=(const HeapWatch&) = delete;

  // How many of the six imports the module has (and are now hooked).
  int installed() const { return installed_; }

  // The bytes each HeapAlloc asked for, in order (refused ones included).
  const std::vector<std::size_t>& asked() const { return asked_; }
  int blocksHandedOut() const { return handedOut_; }
  int blocksFreed() const { return freed_; }
  // Calls of the C runtime's heap functions.
  int cRuntimeCalls() const { return cRuntimeCalls_; }

  // Refuses the nth HeapAlloc from now on (1: the next one); 0 refuses none.
  void refuse(int nth) { refuse_ = nth; }

  // Forgets what was counted so far (not the blocks still out).
  void reset();

 private:
  struct Block {
    BYTE* start;
    BYTE* base;
    std::size_t size;
  };
  static LONG WINAPI namePastTheEnd(EXCEPTION_POINTERS* exception);
  static LPVOID WINAPI heapAlloc(HANDLE heap, DWORD flags, SIZE_T size);
  static BOOL WINAPI heapFree(HANDLE heap, DWORD flags, LPVOID block);
  static void* __cdecl mallocHook(size_t size);
  static void* __cdecl callocHook(size_t count, size_t size);
  static void* __cdecl reallocHook(void* block, size_t size);
  static void __cdecl freeHook(void* block);

  std::vector<std::unique_ptr<ImportHook>> hooks_;
  int installed_ = 0;
  std::vector<std::size_t> asked_;
  std::vector<Block> live_;
  int handedOut_ = 0, freed_ = 0, cRuntimeCalls_ = 0, refuse_ = 0;
  void* handler_ = nullptr;
};

#endif
