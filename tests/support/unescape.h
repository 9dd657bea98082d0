// The inverse of the fatal report's quoting, written from its table alone:
// the decoded bytes, or nothing for text that quoting could not produce.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vostc::testing {

inline std::optional<std::string> unescape(std::string_view e) {
  std::string out;
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (e[i] != '\\') {
      out += e[i];
      continue;
    }
    if (++i == e.size()) return std::nullopt;
    switch (e[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      default: {
        if (i + 3 > e.size()) return std::nullopt;
        int value = 0;
        for (std::size_t k = i; k < i + 3; ++k) {
          if (e[k] < '0' || e[k] > '9') return std::nullopt;
          value = value * 10 + (e[k] - '0');
        }
        if (value > 255) return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
      }
    }
  }
  return out;
}

}  // namespace vostc::testing
