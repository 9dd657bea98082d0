// A view of bytes that live elsewhere: in the process's arguments, its
// environment, the executable's data or the run's arena. Two words, passed
// by value; nothing is ever decoded or copied behind the caller's back.
#pragma once

#include <stddef.h>
#include <string.h>

namespace vostc {

class Bytes {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  constexpr Bytes() = default;
  constexpr Bytes(const char* p, size_t n) : data_(p), size_(n) {}
  // A NUL-terminated string. Always inlined, so that the length of a
  // literal is known when the program is compiled, however it is optimised.
  [[gnu::always_inline]] constexpr Bytes(const char* s)
      : data_(s), size_(__builtin_strlen(s)) {}
  // Any contiguous string of bytes with data() and size(), as the tools and
  // tests hold them.
  template <class S>
    requires requires(const S& s) {
      static_cast<const char*>(s.data());
      static_cast<size_t>(s.size());
    }
  constexpr Bytes(const S& s) : data_(s.data()), size_(s.size()) {}

  constexpr const char* data() const { return data_; }
  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr char operator[](size_t i) const { return data_[i]; }
  constexpr char front() const { return data_[0]; }
  constexpr char back() const { return data_[size_ - 1]; }
  constexpr const char* begin() const { return data_; }
  constexpr const char* end() const { return data_ + size_; }

  // The bytes from `pos` on, at most `n` of them.
  constexpr Bytes substr(size_t pos, size_t n = npos) const {
    const size_t left = size_ - pos;
    return {data_ + pos, n < left ? n : left};
  }
  constexpr void remove_prefix(size_t n) {
    data_ += n;
    size_ -= n;
  }
  constexpr void remove_suffix(size_t n) { size_ -= n; }

  // The first `c` at or after `from`, or npos.
  size_t find(char c, size_t from = 0) const {
    if (from >= size_) return npos;
    const void* at = memchr(data_ + from, c, size_ - from);
    return at == nullptr ? npos : static_cast<const char*>(at) - data_;
  }
  // The last `c`, or npos.
  size_t rfind(char c) const {
    for (size_t i = size_; i > 0; --i)
      if (data_[i - 1] == c) return i - 1;
    return npos;
  }
  bool contains(char c) const { return find(c) != npos; }
  bool starts_with(Bytes prefix) const {
    return prefix.size_ <= size_ && equal(data_, prefix.data_, prefix.size_);
  }
  bool ends_with(Bytes suffix) const {
    return suffix.size_ <= size_ &&
           equal(data_ + size_ - suffix.size_, suffix.data_, suffix.size_);
  }

  friend bool operator==(Bytes a, Bytes b) {
    return a.size_ == b.size_ && equal(a.data_, b.data_, a.size_);
  }

 private:
  static bool equal(const char* a, const char* b, size_t n) {
    return n == 0 || memcmp(a, b, n) == 0;
  }

  const char* data_ = "";
  size_t size_ = 0;
};

}  // namespace vostc
