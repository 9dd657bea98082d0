#include "paths/path_text.h"

#include "base/arena.h"
#include "base/array.h"
#include "base/platform.h"
#include "base/words.h"

namespace vostc {

HostKind host_kind_of(Bytes os_type) {
  if (os_type == "Win32") return HostKind::Windows;
  if (os_type == "Cygwin") return HostKind::Cygwin;
  return HostKind::Posix;
}

HostKind native_host() { return host_kind_of(os_type()); }

namespace {

// The separator test of concat, dirname and basename.
bool is_dir_sep(char c, HostKind h) {
  if (h == HostKind::Posix) return c == '/';
  return c == '/' || c == '\\' || c == ':';
}

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool has_drive(Bytes p) {
  return p.size() >= 2 && is_letter(p[0]) && p[1] == ':';
}

// The POSIX-shaped steps of dirname over `p` with the host's separators.
Bytes generic_dirname(Bytes p, HostKind h) {
  if (p.empty()) return ".";
  size_t i = p.size();
  while (i > 0 && is_dir_sep(p[i - 1], h)) --i;
  if (i == 0) return p.substr(0, 1);
  while (i > 0 && !is_dir_sep(p[i - 1], h)) --i;
  if (i == 0) return ".";
  while (i > 0 && is_dir_sep(p[i - 1], h)) --i;
  if (i == 0) return p.substr(0, 1);
  return p.substr(0, i);
}

Bytes generic_basename(Bytes p, HostKind h) {
  if (p.empty()) return ".";
  size_t end = p.size();
  while (end > 0 && is_dir_sep(p[end - 1], h)) --end;
  if (end == 0) return p.substr(0, 1);
  size_t begin = end;
  while (begin > 0 && !is_dir_sep(p[begin - 1], h)) --begin;
  return p.substr(begin, end - begin);
}

}  // namespace

bool is_root(Bytes p, HostKind h) {
  if (!is_windows(h)) return p == "/" || p == "//";
  size_t colon = p.find(':');
  if (colon == Bytes::npos) return p.size() == 1;
  Bytes rest = p.substr(colon + 1);
  if (rest.contains(':')) return false;
  return colon == 1 && (rest == "/" || rest == "\\");
}

bool is_abs(Bytes p, HostKind h) {
  if (!is_windows(h)) return !p.empty() && p[0] == '/';
  size_t colon = p.find(':');
  return (colon == Bytes::npos ? p.size() : colon) == 1;
}

Bytes normalize(Bytes p, HostKind h) {
  const bool windows = is_windows(h);
  const bool absolute = !windows && !p.empty() && (p[0] == '/' || p[0] == '\\');
  const char sep = dir_sep_char(h);
  // The kept components are written out as they come; ".." takes the last
  // one back off the end.
  Text out(p.size());
  if (absolute) out += '/';
  const size_t first = out.size();
  size_t kept = 0;
  size_t begin = 0;
  while (begin <= p.size()) {
    size_t end = begin;
    while (end < p.size() && p[end] != '/' && p[end] != '\\') ++end;
    Bytes piece = p.substr(begin, end - begin);
    if (piece == "..") {
      if (kept >= 2 || (kept == 1 && !windows)) {
        out.resize(kept == 1 ? first : out.view().rfind(sep));
        --kept;
      }
    } else if (!piece.empty() && piece != ".") {
      if (kept > 0) out += sep;
      out += piece;
      ++kept;
    }
    begin = end + 1;
  }
  return out.finish();
}

void concat_onto(Text& dir, Bytes name, HostKind h) {
  if (!dir.empty() && !is_dir_sep(dir.back(), h)) dir += dir_sep_char(h);
  dir += name;
}

Bytes concat(Bytes dir, Bytes name, HostKind h) {
  Text out(dir.size() + 1 + name.size());
  out += dir;
  concat_onto(out, name, h);
  return out.finish();
}

Bytes dirname_within(Bytes p, HostKind h) {
  if (is_windows(h) && has_drive(p)) {
    Bytes rest = generic_dirname(p.substr(2), h);
    if (rest == ".") return {};
    return p.substr(0, 2 + rest.size());
  }
  return generic_dirname(p, h);
}

Bytes basename_within(Bytes p, HostKind h) {
  if (is_windows(h) && has_drive(p)) p.remove_prefix(2);
  return generic_basename(p, h);
}

Bytes dirname(Bytes p, HostKind h) {
  if (is_windows(h) && has_drive(p)) {
    const Bytes rest = generic_dirname(p.substr(2), h);
    Text out(2 + rest.size());
    out += p.substr(0, 2);
    out += rest;
    return out.finish();
  }
  return arena().copy(generic_dirname(p, h));
}

Bytes basename(Bytes p, HostKind h) {
  if (is_windows(h) && has_drive(p)) p.remove_prefix(2);
  return arena().copy(generic_basename(p, h));
}

}  // namespace vostc

namespace vostc {


namespace {

// Whether some slash in p[0, p.size() - 1) has a slash or a dot right
// after it: where none has, no component is empty, "." or "..". Sixteen
// slashes at a time, each block of them compared with the block one byte
// on; the last block overlaps the one before it.
bool slash_before_dot_or_slash(Bytes p) {
  const char* const s = p.data();
  const size_t n = p.size();
  auto any = [s](size_t at) {
    const Block16 next = load16(s + at + 1);
    const Mask16 hit =
        (load16(s + at) == '/') & ((next == '/') | (next == '.'));
    return (low_half(hit) | high_half(hit)) != 0;
  };
  size_t at = 0;
  for (; at + 17 <= n; at += 16)
    if (any(at)) return true;
  if (at + 1 < n) {
    if (n >= 17) return any(n - 17);
    for (; at + 1 < n; ++at)
      if (s[at] == '/' && (s[at + 1] == '/' || s[at + 1] == '.')) return true;
  }
  return false;
}

}  // namespace

bool is_plain_absolute(Bytes p) {
  if (p.size() < 2 || p[0] != '/' || p.back() == '/') return false;
  // Most paths have no component that begins with a dot.
  if (!slash_before_dot_or_slash(p)) return true;
  // Component by component, from slash to slash a word at a time: every
  // component between two slashes must be a name.
  const char* const end = p.data() + p.size();
  for (const char* piece = p.data() + 1;;) {
    const char* const slash = find_byte(piece, end, '/');
    const size_t length = static_cast<size_t>((slash ? slash : end) - piece);
    if (length == 0 || (length <= 2 && piece[0] == '.' &&
                        (length == 1 || piece[1] == '.')))
      return false;
    if (slash == nullptr) return true;
    piece = slash + 1;
  }
}

}  // namespace vostc
