// A growable array of a trivial type in the run's arena, in the manner of
// a vector without its runtime: no constructors run, elements are copied
// as bytes, and memory it outgrows stays in the arena until the run ends.
//
// An Array owns its elements: it moves, and a copy is the explicit call
// copy(). (A copy that shared the buffer would see the other's writes.)
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "base/arena.h"

namespace vostc {

// std::move, for code that has no C++ library headers.
template <class T>
constexpr T&& moved(T& value) {
  return static_cast<T&&>(value);
}

template <class T>
class Array {
 public:
  Array() = default;
  explicit Array(size_t capacity) { reserve(capacity); }
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  Array(Array&& other)
      : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  Array& operator=(Array&& other) {
    if (this != &other) {
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.data_ = nullptr;
      other.size_ = other.capacity_ = 0;
    }
    return *this;
  }

  // A new array with the same elements in a buffer of its own.
  Array copy() const {
    Array out(size_);
    if (size_ != 0) memcpy(static_cast<void*>(out.data_), data_, size_ * sizeof(T));
    out.size_ = size_;
    return out;
  }

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  void reserve(size_t n) {
    if (n <= capacity_) return;
    if (data_ != nullptr &&
        arena().extend(data_, capacity_ * sizeof(T), n * sizeof(T))) {
      capacity_ = n;
      return;
    }
    T* fresh = arena().allocate_array<T>(n);
    if (size_ != 0) memcpy(static_cast<void*>(fresh), data_, size_ * sizeof(T));
    data_ = fresh;
    capacity_ = n;
  }
  void push_back(const T& value) {
    if (size_ == capacity_) reserve(capacity_ < 8 ? 8 : 2 * capacity_);
    data_[size_++] = value;
  }
  // Gives the capacity past the size back to the arena, where nothing was
  // allocated after the buffer; the array keeps its elements either way.
  void shrink_to_fit() {
    if (arena().trim(data_, capacity_ * sizeof(T), size_ * sizeof(T)))
      capacity_ = size_;
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  // Grows within the capacity without writing the new elements, or shrinks.
  void set_size(size_t n) { size_ = n; }
  // Grows with copies of `fill`, or shrinks.
  void resize(size_t n, const T& fill = T()) {
    reserve(n);
    for (size_t i = size_; i < n; ++i) data_[i] = fill;
    size_ = n;
  }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// memcpy for the short pieces a launch puts together: sixteen bytes at a
// time and the last ones in one move that overlaps the one before, with
// none of the C library's steps to align the copy. `to` and `from` do not
// overlap.
void copy_bytes(char* to, const char* from, size_t n);

// Bytes being put together, in the run's arena.
class Text {
 public:
  Text() = default;
  explicit Text(size_t capacity) { bytes_.reserve(capacity + 1); }
  explicit Text(Bytes s) {
    bytes_.reserve(s.size() + 1);
    append(s);
  }

  size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  char* data() { return bytes_.data(); }
  char back() const { return bytes_[bytes_.size() - 1]; }
  Bytes view() const {
    return bytes_.empty() ? Bytes() : Bytes(bytes_.data(), bytes_.size());
  }

  void reserve(size_t n) { bytes_.reserve(n + 1); }
  void clear() { bytes_.clear(); }
  void resize(size_t n) { bytes_.set_size(n); }  // shrinking only
  void push_back(char c) {
    room_for(1);
    bytes_.push_back(c);
  }
  void append(Bytes s) {
    if (s.empty()) return;
    const size_t at = bytes_.size();
    room_for(s.size());
    bytes_.set_size(at + s.size());
    copy_bytes(bytes_.data() + at, s.data(), s.size());
  }
  void append(const char* p, size_t n) { append(Bytes(p, n)); }
  Text& operator+=(Bytes s) {
    append(s);
    return *this;
  }
  Text& operator+=(char c) {
    push_back(c);
    return *this;
  }
  void assign(Bytes s) {
    clear();
    append(s);
  }

  // The bytes with a NUL byte after them, left where they are: the view
  // stays valid for the run, and the Text starts anew. The room reserved
  // past them goes back to the arena where it can.
  Bytes finish();

 private:
  // Room for `n` more bytes and the NUL byte of finish(). No object is
  // larger than PTRDIFF_MAX bytes, so a sum past it (one that would wrap
  // and leave too little room) is memory the run cannot have.
  void room_for(size_t n) {
    if (n >= static_cast<size_t>(PTRDIFF_MAX) - bytes_.size())
      Arena::out_of_memory();
    const size_t need = bytes_.size() + n + 1;
    if (need <= bytes_.capacity()) return;
    const size_t doubled = 2 * bytes_.capacity();
    bytes_.reserve(need > doubled ? (need > 32 ? need : 32) : doubled);
  }

  Array<char> bytes_;
};

}  // namespace vostc
