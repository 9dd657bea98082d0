#include "env/privileged_values.h"

#include <string.h>

#include "env/global_substitute.h"

namespace vostc {

void drop_empty_elements_at(Text& value, size_t from, Slice<uint32_t> holes) {
  if (holes.empty()) return;
  char* const bytes = value.data();
  const size_t size = value.size();
  auto is_hole = [&holes](size_t at) {
    for (uint32_t h : holes)
      if (h == at) return true;
    return false;
  };
  // The elements are copied down one by one, each after a ':' but the
  // first; an empty one that begins at a hole is left out with its ':'.
  size_t out = from;
  bool first = true;
  for (size_t begin = from;;) {
    size_t end = begin;
    while (end < size && bytes[end] != ':') ++end;
    if (end > begin || !is_hole(begin)) {
      if (!first) bytes[out++] = ':';
      memmove(bytes + out, bytes + begin, end - begin);
      out += end - begin;
      first = false;
    }
    if (end == size) break;
    begin = end + 1;
  }
  value.resize(out);
}

namespace {

// expand_into, noting where in `out` each $NAME expanded to nothing.
void expand_marking_holes(const EnvMap& map, Bytes text, Text& out,
                          Array<uint32_t>& holes) {
  auto replace = [&map, &out, &holes](const Match& m, Bytes searched) {
    Bytes value;
    map.lookup_name(matched_group(m, 1, searched), value);
    if (value.empty()) holes.push_back(static_cast<uint32_t>(out.size()));
    return value;
  };
  global_substitute(VariablePattern(), replace, text, out);
}

// The elements of `value` (':'-separated) that are absolute paths, in
// order, appended to `out` with ':' between them. Privileged runs exist
// only where set-user-ID does, so the POSIX form is the one that counts.
void append_absolute_elements(Bytes value, Text& out) {
  bool first = true;
  for (;;) {
    const size_t colon = value.find(':');
    const Bytes element = value.substr(0, colon);
    if (!element.empty() && element[0] == '/') {
      if (!first) out += ':';
      out += element;
      first = false;
    }
    if (colon == Bytes::npos) return;
    value.remove_prefix(colon + 1);
  }
}

}  // namespace

bool expand_privileged(const EnvMap& map, Bytes text, Text& out, size_t from) {
  Array<uint32_t> holes;
  expand_marking_holes(map, text, out, holes);
  drop_empty_elements_at(out, from, holes);
  return out.size() == from && !holes.empty();
}

void expand_added_privileged(const EnvMap& map, Bytes separator, Bytes text,
                             Text& value) {
  Text expanded(text.size() + 64);
  Array<uint32_t> holes;
  expand_marking_holes(map, text, expanded, holes);
  if (separator == ":") {
    append_absolute_elements(expanded.view(), value);
    return;
  }
  drop_empty_elements_at(expanded, 0, holes);
  value += expanded.view();
}

}  // namespace vostc
