#include "base/arena.h"

#include <stdint.h>
#include <stdlib.h>

#include "launcher/failure.h"

namespace vostc {

namespace {

constinit Arena run_arena;

char* align_up(char* p, size_t align) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<char*>((a + align - 1) & ~(uintptr_t{align} - 1));
}

}  // namespace

Arena& arena() { return run_arena; }

void Arena::out_of_memory() { fail(Failure::out_of_memory()); }

void Arena::grow(size_t at_least, size_t align) {
  // Blocks start small, as most runs need little, and double up to a size
  // where the cost of asking for one no longer matters; a larger request
  // gets a block of its own.
  const size_t header = sizeof(Block) + align;
  if (at_least > static_cast<size_t>(-1) - header) out_of_memory();
  size_t bytes = block_bytes_;
  if (block_bytes_ < (size_t{1} << 20)) block_bytes_ *= 2;
  if (bytes < at_least + header) bytes = at_least + header;
  Block* block = static_cast<Block*>(malloc(bytes));
  if (block == nullptr) out_of_memory();
  block->previous = last_;
  last_ = block;
  next_ = reinterpret_cast<char*>(block + 1);
  end_ = reinterpret_cast<char*>(block) + bytes;
}

void* Arena::allocate(size_t n, size_t align) {
  char* at = align_up(next_, align);
  if (next_ == nullptr || static_cast<size_t>(end_ - at) < n ||
      at > end_) {
    grow(n, align);
    at = align_up(next_, align);
  }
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

void Arena::release() {
  while (last_ != nullptr) {
    Block* previous = last_->previous;
    free(last_);
    last_ = previous;
  }
  next_ = end_ = nullptr;
  block_bytes_ = 4096;
}

}  // namespace vostc
