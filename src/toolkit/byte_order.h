// Integers as executable formats store them: little-endian in ELF, PE and
// Mach-O headers, big-endian in universal headers and code signatures.
// The caller has checked that the bytes lie within `b`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vostc::toolkit {

// The `n` bytes at `at`, least significant first (n <= 8).
inline std::uint64_t le(std::string_view b, std::size_t at, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = n; i > 0; --i)
    v = v << 8 | static_cast<unsigned char>(b[at + i - 1]);
  return v;
}

inline std::uint32_t be32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i)
    v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

inline std::uint64_t be64(std::string_view b, std::size_t at) {
  return std::uint64_t{be32(b, at)} << 32 | be32(b, at + 4);
}

}  // namespace vostc::toolkit
