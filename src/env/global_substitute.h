// Pattern substitution over byte strings, with the three fixed patterns the
// launcher matches, each scanned by hand.
#pragma once

#include <stddef.h>

#include "base/array.h"
#include "base/bytes.h"

namespace vostc {

// Offsets of one match: group 0 is the whole match; a group that took no
// part has begin == npos.
struct Match {
  static constexpr size_t npos = Bytes::npos;
  struct Span {
    size_t begin = npos, end = npos;
  };
  static constexpr size_t kGroups = 2;
  Span groups[kGroups];
  size_t begin() const { return groups[0].begin; }
  size_t end() const { return groups[0].end; }
};

// The bytes of group `n` of `m` in `text`. Fails with Invalid_argument when
// the group took no part in the match.
Bytes matched_group(const Match& m, size_t n, Bytes text);

// $NAME: a '$' and the longest run of name bytes [A-Za-z0-9_] after it;
// group 1 is the name.
struct VariablePattern {
  static constexpr bool is_name_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '_';
  }
  bool find(Bytes text, size_t from, Match& m) const;
};

// One given byte.
struct BytePattern {
  char byte;
  bool find(Bytes text, size_t from, Match& m) const;
};

// Exactly `length` consecutive '_' bytes (an empty match when 0).
struct UnderscoreRunPattern {
  size_t length;
  bool find(Bytes text, size_t from, Match& m) const;
};

// Replaces every match of `pattern` in `text`, scanning from the left, by
// what `callback(match, text)` returns, appended to `out` literally. Matches
// never overlap, inserted text is never searched again, and after an empty
// match the next search starts one byte later (that byte is copied).
template <class Pattern, class Callback>
void global_substitute(const Pattern& pattern, Callback&& callback,
                       Bytes text, Text& out) {
  size_t copy = 0;
  bool previous_empty = false;
  Match m;
  for (;;) {
    size_t search = copy + (previous_empty ? 1 : 0);
    if (search > text.size() || !pattern.find(text, search, m)) break;
    const size_t begin = m.begin(), end = m.end();
    out.append(text.data() + copy, begin - copy);
    out += callback(static_cast<const Match&>(m), text);
    copy = end;
    previous_empty = end == begin;
  }
  out.append(text.data() + copy, text.size() - copy);
}

// The same, into a string of the run's arena.
template <class Pattern, class Callback>
Bytes global_substitute(const Pattern& pattern, Callback&& callback,
                        Bytes text) {
  Text out(text.size());
  global_substitute(pattern, callback, text, out);
  return out.finish();
}

}  // namespace vostc
