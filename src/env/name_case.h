// How environment names compare: byte for byte on POSIX systems, without
// regard to ASCII letter case on Windows, where PATH and Path are one
// variable. The build says which (VOSTC_ENV_NAMES_FOLD_CASE, set for
// Windows), so the map's hot loops carry no test of it.
#pragma once

#include <stdint.h>

#ifndef VOSTC_ENV_NAMES_FOLD_CASE
#define VOSTC_ENV_NAMES_FOLD_CASE 0
#endif

namespace vostc {

inline constexpr bool kEnvNamesFoldCase = VOSTC_ENV_NAMES_FOLD_CASE != 0;

// 'A'..'Z' => 'a'..'z'; every other byte as it is.
constexpr char fold_case(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// fold_case on each byte of a word at once: a byte is an upper-case letter
// when it is ASCII, above '@' and not above 'Z', and gains 0x20.
constexpr uint64_t fold_case_word(uint64_t w) {
  constexpr uint64_t k7f = 0x7f7f7f7f7f7f7f7full;
  constexpr uint64_t k01 = 0x0101010101010101ull;
  const uint64_t low7 = w & k7f;
  const uint64_t above_at = low7 + (0x80 - 'A') * k01;
  const uint64_t above_z = low7 + (0x7f - 'Z') * k01;
  const uint64_t upper = above_at & ~above_z & ~w & (0x80 * k01);
  return w | upper >> 2;
}

}  // namespace vostc
