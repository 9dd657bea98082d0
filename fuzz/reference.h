// Naive models of the substitution rule the fuzz targets compare against:
// every position is tried in turn and nothing is skipped ahead, so they
// share no shortcut with the scanners under test.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vostc::fuzz {

// Where a match that begins at `p` ends, if one does.
using MatchAt = std::optional<std::size_t> (*)(std::string_view text,
                                               std::size_t p,
                                               std::size_t arg);

inline bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

// '$' and one or more name bytes, as many as there are.
inline std::optional<std::size_t> variable_at(std::string_view text,
                                              std::size_t p, std::size_t) {
  if (p + 1 >= text.size() || text[p] != '$' || !is_name_byte(text[p + 1]))
    return std::nullopt;
  std::size_t e = p + 1;
  while (e < text.size() && is_name_byte(text[e])) ++e;
  return e;
}

// Exactly `n` '_' bytes (the empty match when n is 0).
inline std::optional<std::size_t> underscores_at(std::string_view text,
                                                 std::size_t p, std::size_t n) {
  if (text.size() - p < n) return std::nullopt;
  for (std::size_t i = p; i < p + n; ++i)
    if (text[i] != '_') return std::nullopt;
  return p + n;
}

// The substitution rule step by step; `replace(begin, end)` gives the text
// for one match.
template <class Replace>
std::string reference_substitute(std::string_view text, MatchAt match_at,
                                 std::size_t arg, Replace&& replace) {
  std::string out;
  std::size_t copy = 0;
  bool previous_empty = false;
  for (;;) {
    std::size_t search = copy + (previous_empty ? 1 : 0);
    if (search > text.size()) break;
    std::optional<std::size_t> end;
    std::size_t p = search;
    for (; p <= text.size(); ++p)
      if ((end = match_at(text, p, arg))) break;
    if (!end) break;
    out += text.substr(copy, p - copy);
    out += replace(p, *end);
    previous_empty = *end == p;
    copy = *end;
  }
  out += text.substr(copy);
  return out;
}

}  // namespace vostc::fuzz
