// global_substitute with each of the launcher's three patterns against the
// step-by-step model, with replacements that would match again if inserted
// text were ever searched.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/arena.h"
#include "env/global_substitute.h"
#include "support/bytes_print.h"
#include "fuzz_input.h"
#include "reference.h"

using namespace vostc;
using namespace vostc::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzInput in(data, size);
  const unsigned char choice = in.byte();
  const std::string_view text = in.rest();
  std::size_t calls = 0;

  switch (choice % 3) {
    case 0: {  // $NAME, replaced by text holding another reference
      auto actual = str(global_substitute(
          VariablePattern{},
          [&](const Match& m, Bytes t) {
            ++calls;
            return "$" + str(matched_group(m, 1, t)) + "$";
          },
          text));
      std::size_t model_calls = 0;
      auto expected = reference_substitute(
          text, variable_at, 0, [&](std::size_t b, std::size_t e) {
            ++model_calls;
            return "$" + std::string(text.substr(b + 1, e - b - 1)) + "$";
          });
      FUZZ_CHECK(actual == expected, actual, expected);
      FUZZ_CHECK(calls == model_calls);
      if (text.find('$') == std::string_view::npos)
        FUZZ_CHECK(actual == text, actual, text);
      break;
    }
    case 1: {  // a backslash, replaced by a slash
      auto actual = str(global_substitute(
          BytePattern{'\\'},
          [&](const Match&, Bytes) {
            ++calls;
            return Bytes("/");
          },
          text));
      std::string expected(text);
      std::size_t backslashes = 0;
      for (char& c : expected)
        if (c == '\\') c = '/', ++backslashes;
      FUZZ_CHECK(actual == expected, actual, expected);
      FUZZ_CHECK(calls == backslashes);
      break;
    }
    default: {  // a run of '_': the placeholder's 86, or short runs (empty
                // matches included) that random bytes reach more often
      const std::size_t n = choice & 0x80 ? 86 : (choice >> 2) % 6;
      const std::string inserted = choice & 0x40 ? std::string(n + 1, '_') : "<>";
      auto actual = str(global_substitute(
          UnderscoreRunPattern{n},
          [&](const Match& m, Bytes) {
            ++calls;
            FUZZ_CHECK(m.end() - m.begin() == n);
            return Bytes(inserted);
          },
          text));
      std::size_t model_calls = 0;
      auto expected = reference_substitute(
          text, underscores_at, n, [&](std::size_t, std::size_t) {
            ++model_calls;
            return inserted;
          });
      FUZZ_CHECK(actual == expected, actual, expected);
      FUZZ_CHECK(calls == model_calls);
      break;
    }
  }
  arena().release();
  return 0;
}
