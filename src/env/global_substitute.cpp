#include "env/global_substitute.h"

#include <stdint.h>
#include <string.h>

#include "base/failure.h"
#include "base/words.h"

namespace vostc {

Bytes matched_group(const Match& m, size_t n, Bytes text) {
  if (n >= Match::kGroups || m.groups[n].begin == Match::npos)
    fail(Failure::invalid_argument("matched_group"));
  return text.substr(m.groups[n].begin, m.groups[n].end - m.groups[n].begin);
}

namespace {

// is_name_byte of every byte value, looked up in one load.
struct NameByteTable {
  bool is[256];
};
constexpr NameByteTable kNameBytes = [] {
  NameByteTable table{};
  for (unsigned c = 0; c < 256; ++c)
    table.is[c] = VariablePattern::is_name_byte(static_cast<unsigned char>(c));
  return table;
}();

}  // namespace

bool VariablePattern::find(Bytes text, size_t from,
                           Match& m) const {
  const char* const base = text.data();
  const char* const limit = base + text.size();
  const char* p = base + from;
  // A match can only begin at a '$'.
  while (p < limit) {
    const char* dollar = find_byte(p, limit, '$');
    if (dollar == nullptr) return false;
    const char* name_end = dollar + 1;
    while (name_end < limit &&
           kNameBytes.is[static_cast<unsigned char>(*name_end)])
      ++name_end;
    if (name_end > dollar + 1) {
      const size_t b = static_cast<size_t>(dollar - base);
      const size_t e = static_cast<size_t>(name_end - base);
      m.groups[0] = {b, e};
      m.groups[1] = {b + 1, e};
      return true;
    }
    p = dollar + 1;
  }
  return false;
}

bool BytePattern::find(Bytes text, size_t from,
                       Match& m) const {
  size_t at = text.find(byte, from);
  if (at == Bytes::npos) return false;
  m.groups[0] = {at, at + 1};
  m.groups[1] = {};
  return true;
}

namespace {

constexpr uint64_t kEightUnderscores = 0x5f5f5f5f5f5f5f5full;

bool eight_underscores(const char* p) {
  uint64_t word;
  memcpy(&word, p, 8);
  return word == kEightUnderscores;
}

// The first position in [from, limit) that holds no '_', or limit.
size_t run_end(const char* text, size_t from, size_t limit) {
  while (limit - from >= 8 && eight_underscores(text + from)) from += 8;
  while (from < limit && text[from] == '_') ++from;
  return from;
}

// The lowest position in [floor, at] from which every byte up to `at` is
// '_', given that the byte at `at` is.
size_t run_start(const char* text, size_t floor, size_t at) {
  while (at - floor >= 8 && eight_underscores(text + at - 8)) at -= 8;
  while (at > floor && text[at - 1] == '_') --at;
  return at;
}

}  // namespace

// Looks at the last byte of each window of `length` bytes first: where it
// is no '_', no match can begin anywhere in the window, so a text without
// long runs is passed over `length` bytes at a time, and a run is measured
// eight bytes at a time.
bool UnderscoreRunPattern::find(Bytes text, size_t from,
                                Match& m) const {
  m.groups[1] = {};
  if (length == 0) {
    m.groups[0] = {from, from};
    return true;
  }
  const char* const p = text.data();
  const size_t n = text.size();
  size_t window = from;
  while (window <= n && n - window >= length) {
    const size_t last = window + length - 1;
    if (p[last] != '_') {
      window = last + 1;
      continue;
    }
    // The run through `last` begins at `start`; a match must begin there.
    const size_t start = run_start(p, window, last);
    const size_t end =
        run_end(p, last + 1, start + length < n ? start + length : n);
    if (end == start + length) {
      m.groups[0] = {start, end};
      return true;
    }
    window = end + 1;
  }
  return false;
}

}  // namespace vostc
