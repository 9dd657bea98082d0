// The lexical path operations in all three host forms, checked against what
// they promise of each other: normalize is idempotent and leaves no empty,
// "." or ".." component; dirname and basename split a path where concat
// joins it; a root is absolute.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/arena.h"
#include "fuzz_input.h"
#include "paths/path_text.h"

using namespace vostc;
using namespace vostc::fuzz;

namespace {

bool is_sep(char c, HostKind h) {
  return c == '/' || (h != HostKind::Posix && (c == '\\' || c == ':'));
}

// The results as standard views, for the checks and their reports.
std::string_view sv(Bytes b) { return {b.data(), b.size()}; }

bool has_drive(std::string_view p) {
  return p.size() >= 2 && ((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') &&
         p[1] == ':';
}

std::vector<std::string_view> split(std::string_view p, char sep) {
  std::vector<std::string_view> parts;
  for (std::size_t begin = 0;;) {
    std::size_t end = p.find(sep, begin);
    parts.push_back(p.substr(begin, end - begin));
    if (end == std::string_view::npos) return parts;
    begin = end + 1;
  }
}

void check_normalize(std::string_view p, HostKind h) {
  const std::string_view n = sv(normalize(p, h));
  FUZZ_CHECK(normalize(n, h) == n, n, p);
  const char sep = dir_sep_char(h);
  const char other = sep == '/' ? '\\' : '/';
  FUZZ_CHECK(n.find(other) == std::string_view::npos, n, p);
  if (is_windows(h)) {
    FUZZ_CHECK(n.empty() || n[0] != '\\', n, p);
  } else {
    const bool absolute = !p.empty() && (p[0] == '/' || p[0] == '\\');
    FUZZ_CHECK(is_abs(n, h) == absolute, n, p);
  }
  std::string_view body = n;
  if (!is_windows(h) && !body.empty() && body[0] == '/') body.remove_prefix(1);
  if (body.empty()) return;
  for (std::string_view part : split(body, sep))
    FUZZ_CHECK(!part.empty() && part != "." && part != "..", n, p);
}

void check_dirname_basename(std::string_view p, HostKind h) {
  const std::string_view d = sv(dirname(p, h)), b = sv(basename(p, h));
  FUZZ_CHECK(!d.empty() && !b.empty(), d, b);
  if (b.size() > 1)
    for (char c : b) FUZZ_CHECK(!is_sep(c, h), b, p);

  // dirname keeps a leading part of the path, or names the current
  // directory (after the drive, on Windows).
  std::string_view drive, rest = p;
  if (is_windows(h) && has_drive(p)) drive = p.substr(0, 2), rest.remove_prefix(2);
  FUZZ_CHECK(p.starts_with(d) || d == std::string(drive) + ".", d, p);
  // ... and ends at a component, not at the separators after it, unless
  // nothing but separators is left.
  const std::string_view kept = d.substr(drive.size());
  FUZZ_CHECK(kept.size() == 1 || !is_sep(kept.back(), h), d, p);

  // basename is the last component, found at the end once trailing
  // separators are dropped.
  std::size_t end = rest.size();
  while (end > 0 && is_sep(rest[end - 1], h)) --end;
  if (rest.empty())
    FUZZ_CHECK(b == ".", b, p);
  else if (end == 0)
    FUZZ_CHECK(b == rest.substr(0, 1), b, p);
  else
    FUZZ_CHECK(rest.substr(0, end).ends_with(b), b, p);

  // On POSIX hosts the two parts joined again name the same path (a
  // leading backslash aside, which normalize alone reads as the root).
  if (h == HostKind::Posix && !p.starts_with('\\'))
    FUZZ_CHECK(normalize(concat(d, b, h), h) == normalize(p, h), d, b);
}

void check_concat(std::string_view dir, std::string_view name, HostKind h) {
  const std::string_view c = sv(concat(dir, name, h));
  const bool joined = !dir.empty() && !is_sep(dir.back(), h);
  const std::string expected =
      std::string(dir) + (joined ? std::string(1, dir_sep_char(h)) : "") +
      std::string(name);
  FUZZ_CHECK(c == expected, c, expected);

  // A single component appended comes back as the base name, and the rest
  // as the directory.
  bool single = !name.empty();
  for (char ch : name) single = single && !is_sep(ch, h);
  if (!single) return;
  FUZZ_CHECK(basename(c, h) == name, c, name);
  if (h == HostKind::Posix)
    FUZZ_CHECK(normalize(dirname(c, h), h) == normalize(dir, h), c, dir);
}

void check_root(std::string_view p, HostKind h) {
  if (is_root(p, h)) FUZZ_CHECK(is_abs(p, h), p);
}

}  // namespace

// Input: a byte that says where to cut the rest into the two arguments of
// concat; the whole rest is the path for the other operations.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzInput in(data, size);
  const unsigned char cut_byte = in.byte();
  const std::string_view p = in.rest();
  const std::size_t cut = p.empty() ? 0 : cut_byte % (p.size() + 1);
  for (HostKind h : {HostKind::Posix, HostKind::Windows, HostKind::Cygwin}) {
    check_normalize(p, h);
    check_dirname_basename(p, h);
    check_concat(p.substr(0, cut), p.substr(cut), h);
    check_root(p, h);
  }
  // Every result went to the arena; one input's worth at a time is kept.
  arena().release();
  return 0;
}
