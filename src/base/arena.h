// The run's memory: one bump arena, never freed piece by piece.
//
// A launch keeps a handful of strings and arrays for its whole life; they
// are carved one after the other out of large blocks, and all of them go
// back with the process. Running out of memory is the Out_of_memory
// failure, never a null pointer.
#pragma once

#include <stddef.h>

#include "base/bytes.h"

namespace vostc {

class Arena {
 public:
  constexpr Arena() = default;
  // An arena that takes its first `bytes` from `first` before asking the
  // system for more.
  constexpr Arena(char* first, size_t bytes)
      : first_(first), first_bytes_(bytes) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // `n` uninitialised bytes aligned to `align` (a power of two).
  void* allocate(size_t n, size_t align = alignof(max_align_t)) {
    const size_t skip = (align - reinterpret_cast<size_t>(next_)) & (align - 1);
    if (static_cast<size_t>(end_ - next_) < n + skip || n + skip < n)
      return allocate_in_new_block(n, align);
    char* at = next_ + skip;
    next_ = at + n;
    return at;
  }

  // Room for `n` objects of a trivial type, uninitialised.
  template <class T>
  T* allocate_array(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) out_of_memory();
    return static_cast<T*>(allocate(n * sizeof(T), alignof(T)));
  }

  // A copy of `s` with a NUL byte right after it, so that it can go to
  // the system as a C string.
  Bytes copy(Bytes s);

  // Grows the most recent allocation, at `p` and `old_size` bytes long, to
  // `new_size` bytes where it stands; false when something was allocated
  // after it or its block has no room.
  bool extend(const void* p, size_t old_size, size_t new_size);

  // Gives back the tail of the most recent allocation, at `p` and
  // `old_size` bytes long, past its first `new_size` bytes: a buffer sized
  // for the worst case (a path, a text) keeps only what was written, and
  // the next allocation lands right after it, in memory already touched.
  // False, and nothing given back, when something was allocated after it.
  bool trim(const void* p, size_t old_size, size_t new_size);

  // Frees every block: for tests and fuzzers, which run many launches in
  // one process. Everything allocated before is gone.
  void release();

  [[noreturn]] static void out_of_memory();

 private:
  struct Block {
    Block* previous;
    size_t bytes;
  };
  void grow(size_t at_least, size_t align);
  void* allocate_in_new_block(size_t n, size_t align);

  char* first_ = nullptr;
  size_t first_bytes_ = 0;
  Block* last_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  size_t block_bytes_ = 64 * 1024;
  bool used_first_block_ = false;
};

// The arena of this run.
Arena& arena();

}  // namespace vostc
