/*
 * Renders raw bytes in double quotes. Quote and backslash gain a backslash, printable ASCII passes
 * through, and every other byte becomes \x with two lowercase hex digits.
 */
#include "relocate/quoted_bytes.h"

namespace vostc::relocate {

std::string quoted_bytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : bytes) {
    // The cast lets bytes above 0x7f compare as 128 to 255, so they are escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out + "\"";
}

}  // namespace vostc::relocate
