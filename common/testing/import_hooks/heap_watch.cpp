/*
 * Counts and reshapes a module's heap traffic by patching its imports of HeapAlloc, HeapFree and
 * the C runtime's malloc, calloc, realloc and free with static hooks. The hooks reach the live
 * watch through the file-wide `current`, which the constructor sets and the destructor clears.
 * HeapAlloc is answered from VirtualAlloc instead of a heap, and each block stays in live_ until
 * HeapFree releases it. The C runtime hooks only count, then forward. A vectored exception handler
 * reads live_ to name the block that an access violation ran past.
 */
#include "heap_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HeapWatch* current = nullptr;

std::size_t pageSize() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwPageSize;
}

}  // namespace

HeapWatch::HeapWatch(HMODULE module) {
  if (current != nullptr) ADD_FAILURE() << "a second HeapWatch while one is active";
  current = this;
  const struct {
    const char* dll;
    const char* name;
    void* hook;
  } functions[] = {{"kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(heapAlloc)},
                   {"kernel32.dll", "HeapFree", reinterpret_cast<void*>(heapFree)},
                   {"msvcrt.dll", "malloc", reinterpret_cast<void*>(mallocHook)},
                   {"msvcrt.dll", "calloc", reinterpret_cast<void*>(callocHook)},
                   {"msvcrt.dll", "realloc", reinterpret_cast<void*>(reallocHook)},
                   {"msvcrt.dll", "free", reinterpret_cast<void*>(freeHook)}};
  for (const auto& f : functions) {
    hooks_.push_back(std::make_unique<ImportHook>(module, f.dll, f.name, f.hook));
    if (hooks_.back()->installed()) ++installed_;
  }
  // First in the handler list, so the block is named before any other handler sees the exception.
  handler_ = AddVectoredExceptionHandler(1, namePastTheEnd);
}

HeapWatch::~HeapWatch() {
  hooks_.clear();
  if (handler_ != nullptr) RemoveVectoredExceptionHandler(handler_);
  // A block still out would be given back to a heap that never made it.
  if (!live_.empty()) ADD_FAILURE() << live_.size() << " heap block(s) never given back";
  current = nullptr;
}

void HeapWatch::reset() {
  asked_.clear();
  // refuse_ is zeroed too, so a refusal that is still pending is dropped.
  handedOut_ = freed_ = cRuntimeCalls_ = refuse_ = 0;
}

// The block's pages, and one page of no access right after them: the block
// ends where that page begins.
LPVOID WINAPI HeapWatch::heapAlloc(HANDLE, DWORD flags, SIZE_T size) {
  HeapWatch& w = *current;
  w.asked_.push_back(size);
  // With refuse(3), the first two calls bring refuse_ to 2 and then 1 and go on, and the third
  // brings it to 0 and gets null. The size is recorded in either case.
  if (w.refuse_ > 0 && --w.refuse_ == 0) return nullptr;
  const std::size_t page = pageSize();
  // With 4096-byte pages, size 10 gives pages 1: two pages are reserved, the second is made
  // inaccessible, and start = base + 4086, so bytes 0..9 end at the guard page. Size 0 gives pages
  // 0 and a block that begins on the guard page.
  const std::size_t pages = (size + page - 1) / page;
  auto base = static_cast<BYTE*>(VirtualAlloc(nullptr, (pages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (base == nullptr) return nullptr;
  DWORD old;
  VirtualProtect(base + pages * page, page, PAGE_NOACCESS, &old);
  BYTE* start = base + pages * page - size;
  // Committed VirtualAlloc pages already read as zero, so a zeroed request needs no fill.
  if ((flags & HEAP_ZERO_MEMORY) == 0) std::memset(start, 0xCD, size);
  w.live_.push_back({start, base, size});
  ++w.handedOut_;
  return start;
}

BOOL WINAPI HeapWatch::heapFree(HANDLE, DWORD, LPVOID block) {
  HeapWatch& w = *current;
  if (block == nullptr) return TRUE;
  auto found = std::find_if(w.live_.begin(), w.live_.end(), [&](const Block& b) { return b.start == block; });
  if (found == w.live_.end()) {
    ADD_FAILURE() << "HeapFree of a block the heap did not hand out: " << block;
    return FALSE;
  }
  // base, not start, with size 0 releases the whole reservation, guard page included.
  VirtualFree(found->base, 0, MEM_RELEASE);
  w.live_.erase(found);
  ++w.freed_;
  return TRUE;
}

// Says which block an access violation ran past, if one did; the program
// then ends with it as it would without the watch.
LONG WINAPI HeapWatch::namePastTheEnd(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  if (current == nullptr || record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  const auto address = reinterpret_cast<BYTE*>(record.ExceptionInformation[1]);
  for (const Block& b : current->live_) {
    BYTE* end = b.start + b.size;
    // end is where the guard page begins, so this range is exactly that page. The loop goes on
    // past a match.
    if (address >= end && address < end + pageSize()) {
      std::fprintf(stderr, "heap_watch: %s at byte %u of a heap block of %u bytes, past its end\n",
                   record.ExceptionInformation[0] ? "a write" : "a read",
                   static_cast<unsigned>(address - b.start), static_cast<unsigned>(b.size));
      std::fflush(stderr);
    }
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

void* __cdecl HeapWatch::mallocHook(size_t size) {
  ++current->cRuntimeCalls_;
  return malloc(size);
}
void* __cdecl HeapWatch::callocHook(size_t count, size_t size) {
  ++current->cRuntimeCalls_;
  return calloc(count, size);
}
void* __cdecl HeapWatch::reallocHook(void* block, size_t size) {
  ++current->cRuntimeCalls_;
  return realloc(block, size);
}
void __cdecl HeapWatch::freeHook(void* block) {
  ++current->cRuntimeCalls_;
  free(block);
}
