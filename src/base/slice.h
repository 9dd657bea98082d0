// A view of an array that lives elsewhere: a pointer and a count, passed by
// value, in the manner of LLVM's ArrayRef.
#pragma once

#include <stddef.h>

namespace vostc {

template <class T>
class Slice {
 public:
  constexpr Slice() = default;
  constexpr Slice(const T* data, size_t size) : data_(data), size_(size) {}
  template <size_t N>
  constexpr Slice(const T (&array)[N]) : data_(array), size_(N) {}
  // Any contiguous container of T with data() and size().
  template <class C>
    requires requires(const C& c) {
      static_cast<const T*>(c.data());
      static_cast<size_t>(c.size());
    }
  constexpr Slice(const C& c) : data_(c.data()), size_(c.size()) {}

  constexpr const T* data() const { return data_; }
  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const T& operator[](size_t i) const { return data_[i]; }
  constexpr const T* begin() const { return data_; }
  constexpr const T* end() const { return data_ + size_; }

 private:
  const T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace vostc
