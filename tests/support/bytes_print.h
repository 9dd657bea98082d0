// Lets gtest print the launcher's byte views in its failure messages.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/array.h"
#include "base/bytes.h"

namespace vostc {

inline std::string_view sv(Bytes b) { return {b.data(), b.size()}; }
inline std::string str(Bytes b) { return std::string(b.data(), b.size()); }

inline std::ostream& operator<<(std::ostream& os, Bytes b) {
  return os << sv(b);
}

inline void PrintTo(Bytes b, std::ostream* os) {
  *os << '"' << sv(b) << '"';
}

// The launcher's arrays of views to and from the standard containers.
template <class C>
Array<Bytes> to_array(const C& views) {
  Array<Bytes> out;
  for (const auto& v : views) out.push_back(Bytes(v));
  return out;
}
inline Array<Bytes> to_array(std::initializer_list<Bytes> views) {
  Array<Bytes> out;
  for (Bytes v : views) out.push_back(v);
  return out;
}
template <class C>
std::vector<std::string> strings(const C& views) {
  std::vector<std::string> out;
  for (Bytes v : views) out.push_back(str(v));
  return out;
}
template <class C>
std::vector<std::string_view> svs(const C& views) {
  std::vector<std::string_view> out;
  for (Bytes v : views) out.push_back(sv(v));
  return out;
}

}  // namespace vostc
