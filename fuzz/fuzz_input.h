// Reading a fuzzer's bytes as the few values a target needs, and the one way
// a target reports a broken property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vostc::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return rest_.empty(); }

  // The next byte, or 0 once the input is used up.
  unsigned char byte() {
    if (rest_.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(rest_[0]);
    rest_.remove_prefix(1);
    return c;
  }

  // The bytes up to the next `delimiter` (dropped) or to the end.
  std::string_view until(char delimiter) {
    std::size_t at = rest_.find(delimiter);
    std::string_view piece = rest_.substr(0, at);
    rest_.remove_prefix(at == std::string_view::npos ? rest_.size() : at + 1);
    return piece;
  }

  std::string_view rest() {
    std::string_view all = rest_;
    rest_ = {};
    return all;
  }

 private:
  std::string_view rest_;
};

// Prints the broken property with the values involved and aborts, which
// libFuzzer records as a crash together with the input.
inline void print_value(std::string_view v) {
  std::fprintf(stderr, "  [%zu] \"", v.size());
  for (unsigned char c : v) {
    if (c >= 0x20 && c < 0x7F)
      std::fputc(c, stderr);
    else
      std::fprintf(stderr, "\\x%02x", c);
  }
  std::fprintf(stderr, "\"\n");
}

[[noreturn]] inline void fail(const char* property, std::string_view a = {},
                              std::string_view b = {}) {
  std::fprintf(stderr, "property broken: %s\n", property);
  print_value(a);
  print_value(b);
  std::abort();
}

#define FUZZ_CHECK(cond, ...) \
  do {                        \
    if (!(cond)) ::vostc::fuzz::fail(#cond, ##__VA_ARGS__); \
  } while (0)

}  // namespace vostc::fuzz
