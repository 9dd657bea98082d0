#include "base/arena.h"

#include <stdint.h>

#include "base/failure.h"
#include "base/platform.h"

namespace vostc {

namespace {

// Most runs fit here. Untouched pages of it cost nothing, and no allocator
// is set up for a run that never needs more. A release launcher's link
// places it after every other variable (cmake/launcher_layout.ld), so that
// a run's first allocations share the one page of variables that the
// kernel has already written to when it zeroed their tail.
#ifdef VOSTC_ARENA_LAST
#define VOSTC_FIRST_BLOCK_SECTION __attribute__((section(".vostc_arena")))
#else
#define VOSTC_FIRST_BLOCK_SECTION
#endif
VOSTC_FIRST_BLOCK_SECTION alignas(16) char first_block[64 * 1024];

constinit Arena run_arena(first_block, sizeof first_block);

char* align_up(char* p, size_t align) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<char*>((a + align - 1) & ~(uintptr_t{align} - 1));
}

}  // namespace

Arena& arena() { return run_arena; }

void Arena::out_of_memory() { fail(Failure::out_of_memory()); }

void Arena::grow(size_t at_least, size_t align) {
  if (!used_first_block_) {
    used_first_block_ = true;
    if (first_ != nullptr && at_least + align <= first_bytes_) {
      next_ = first_;
      end_ = first_ + first_bytes_;
      return;
    }
  }
  // Further blocks come straight from the system, each at least twice the
  // last, so that a large environment asks a few times only.
  const size_t header = sizeof(Block) + align;
  constexpr size_t kPage = 4096;
  if (at_least > static_cast<size_t>(-1) / 2 - header - kPage) out_of_memory();
  size_t bytes = block_bytes_;
  if (bytes < at_least + header) bytes = at_least + header;
  bytes = (bytes + kPage - 1) & ~(kPage - 1);
  block_bytes_ = 2 * bytes;
  void* memory = map_pages(bytes);
  if (memory == nullptr) out_of_memory();
  Block* block = static_cast<Block*>(memory);
  block->previous = last_;
  block->bytes = bytes;
  last_ = block;
  next_ = reinterpret_cast<char*>(block + 1);
  end_ = reinterpret_cast<char*>(block) + bytes;
}

void* Arena::allocate_in_new_block(size_t n, size_t align) {
  grow(n, align);
  char* at = align_up(next_, align);
  next_ = at + n;
  return at;
}

Bytes Arena::copy(Bytes s) {
  char* at = static_cast<char*>(allocate(s.size() + 1, 1));
  if (!s.empty()) memcpy(at, s.data(), s.size());
  at[s.size()] = '\0';
  return {at, s.size()};
}

bool Arena::extend(const void* p, size_t old_size, size_t new_size) {
  const char* at = static_cast<const char*>(p);
  if (at + old_size != next_ || static_cast<size_t>(end_ - at) < new_size)
    return false;
  next_ = const_cast<char*>(at) + new_size;
  return true;
}

bool Arena::trim(const void* p, size_t old_size, size_t new_size) {
  const char* at = static_cast<const char*>(p);
  if (at == nullptr || at + old_size != next_ || new_size > old_size)
    return false;
  next_ = const_cast<char*>(at) + new_size;
  return true;
}

void Arena::release() {
  while (last_ != nullptr) {
    Block* previous = last_->previous;
    unmap_pages(last_, last_->bytes);
    last_ = previous;
  }
  next_ = end_ = nullptr;
  block_bytes_ = 64 * 1024;
  used_first_block_ = false;
}

}  // namespace vostc
