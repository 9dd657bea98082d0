// The quoting of the fatal report: escaped text is printable ASCII on one
// line and decodes back to the bytes it came from, so a report line can
// neither break in two nor lose what it names.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "support/unescape.h"
#include "launcher/failure_text.h"
#include "base/arena.h"
#include "support/bytes_print.h"

using namespace vostc;
using namespace vostc::fuzz;

namespace {

bool one_printable_line(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

// Input: a byte for the error number, then two strings split at the first
// NUL byte: the call name and its argument.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzInput in(data, size);
  const int errnum = static_cast<signed char>(in.byte());
  const std::string_view call = in.until('\0');
  const std::string_view argument = in.rest();

  for (std::string_view s : {call, argument}) {
    const std::string e = str(escaped(s));
    FUZZ_CHECK(one_printable_line(e), e, s);
    std::optional<std::string> back = vostc::testing::unescape(e);
    FUZZ_CHECK(back && *back == s, e, s);
    bool plain = true;
    for (unsigned char c : s)
      plain = plain && c >= 0x20 && c <= 0x7E && c != '"' && c != '\\';
    if (plain) FUZZ_CHECK(e == s, e, s);
  }

  for (const Failure& f : {Failure::unix_error(errnum, call, argument),
                           Failure::sys_error(argument),
                           Failure::invalid_argument(call)}) {
    const std::string line = str(to_string(f));
    FUZZ_CHECK(one_printable_line(line), line);
    FUZZ_CHECK(line.back() == ')', line);
  }
  arena().release();
  return 0;
}
