// The install-root fallback: each run of the placeholder's length becomes
// the root and nothing else changes; the root itself is a normalised path
// that ends in the store directory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/arena.h"
#include "env/fallback.h"
#include "support/bytes_print.h"
#include "fuzz_input.h"

using namespace vostc;
using namespace vostc::fuzz;

namespace {

// The rewrite described run by run: a run of m '_' bytes becomes m / n
// copies of the root and then m % n '_' bytes; every other byte stays.
std::string run_by_run(std::string_view s, std::size_t n,
                       std::string_view root) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '_') {
      out += s[i++];
      continue;
    }
    std::size_t m = 0;
    while (i + m < s.size() && s[i + m] == '_') ++m;
    for (std::size_t k = 0; k < m / n; ++k) out += root;
    out.append(m % n, '_');
    i += m;
  }
  return out;
}

}  // namespace

// Input: a byte choosing the run length and the host, the launcher's path,
// a NUL byte, then the strings to rewrite, separated by newlines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzInput in(data, size);
  const unsigned char head = in.byte();
  const std::size_t n = head & 0x80 ? 86 : 1 + head % 5;
  const HostKind host = static_cast<HostKind>(((head >> 3) & 3) % 3);
  const std::string_view executable = in.until('\0');
  std::vector<std::string_view> list;
  while (!in.empty()) list.push_back(in.until('\n'));

  const FallbackRewriter rewrite =
      expandFallback(std::string(n, 'x'), executable, host);
  const std::string root = str(rewrite.install_root());
  const char sep = dir_sep_char(host);
  FUZZ_CHECK(root == "3" || root.ends_with(std::string(1, sep) + "3"), root);
  FUZZ_CHECK(normalize(root, host) == root, root);
  if (!is_windows(host) && is_abs(executable, host))
    FUZZ_CHECK(is_abs(root, host), root, executable);

  const std::string run(n, '_');
  const bool root_has_underscore = root.find('_') != std::string::npos;
  for (std::string_view s : list) {
    const Bytes rewritten = rewrite(s);
    // Handed on as a C string: the entry itself, or a NUL-terminated copy.
    FUZZ_CHECK(rewritten.data() == s.data() ||
                   rewritten.data()[rewritten.size()] == '\0',
               s);
    std::string once = str(rewritten);
    FUZZ_CHECK(once == run_by_run(s, n, root), once, s);
    FUZZ_CHECK(rewrite.changes(s) == (s.find(run) != std::string_view::npos), s);
    if (!root_has_underscore) {
      FUZZ_CHECK(once.find(run) == std::string::npos, once);
      FUZZ_CHECK(rewrite(once) == once, once);
    }
  }

  arena().release();
  return 0;
}
