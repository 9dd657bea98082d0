// Owns strings that views elsewhere point into, at stable addresses.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace vostc {

// Strings are copied into large blocks, one after the other, and all of
// them go when the arena goes: a launch keeps a handful of strings for its
// whole life, and one allocation for all of them is cheaper than one each.
class StringArena {
 public:
  StringArena() = default;
  // Moving hands the blocks over; views into them stay valid.
  StringArena(StringArena&& other) noexcept
      : last_(other.last_), next_(other.next_), left_(other.left_) {
    other.last_ = nullptr;
    other.next_ = nullptr;
    other.left_ = 0;
  }
  StringArena& operator=(StringArena&& other) noexcept {
    if (this != &other) {
      release();
      last_ = std::exchange(other.last_, nullptr);
      next_ = std::exchange(other.next_, nullptr);
      left_ = std::exchange(other.left_, 0);
    }
    return *this;
  }
  ~StringArena() { release(); }

  // A copy of `s` with a NUL byte right after it, so views made here can go
  // to the system as C strings.
  std::string_view copy(std::string_view s) {
    if (s.size() >= left_) grow(s.size() + 1);
    char* at = next_;
    if (!s.empty()) std::memcpy(at, s.data(), s.size());
    at[s.size()] = '\0';
    next_ += s.size() + 1;
    left_ -= s.size() + 1;
    return {at, s.size()};
  }

  std::string_view keep(std::string s) { return copy(s); }

 private:
  struct Block {
    Block* previous;
  };
  static constexpr std::size_t kBlockBytes = 4096;

  void release() {
    while (last_ != nullptr) {
      Block* previous = last_->previous;
      ::operator delete(last_);
      last_ = previous;
    }
  }

  void grow(std::size_t at_least) {
    std::size_t bytes = sizeof(Block) + (at_least > kBlockBytes - sizeof(Block)
                                             ? at_least
                                             : kBlockBytes - sizeof(Block));
    Block* block = static_cast<Block*>(::operator new(bytes));
    block->previous = last_;
    last_ = block;
    next_ = reinterpret_cast<char*>(block + 1);
    left_ = bytes - sizeof(Block);
  }

  Block* last_ = nullptr;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace vostc
