#include "paths/path_text.h"

namespace vostc {

HostKind host_kind_of(std::string_view os_type) {
  if (os_type == "Win32") return HostKind::Windows;
  if (os_type == "Cygwin") return HostKind::Cygwin;
  return HostKind::Posix;
}

namespace {

// The separator test of concat, dirname and basename.
bool is_dir_sep(char c, HostKind h) {
  if (h == HostKind::Posix) return c == '/';
  return c == '/' || c == '\\' || c == ':';
}

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool has_drive(std::string_view p) {
  return p.size() >= 2 && is_letter(p[0]) && p[1] == ':';
}

// The POSIX-shaped steps of dirname over `p` with the host's separators.
std::string_view generic_dirname(std::string_view p, HostKind h) {
  if (p.empty()) return ".";
  std::size_t i = p.size();
  while (i > 0 && is_dir_sep(p[i - 1], h)) --i;
  if (i == 0) return p.substr(0, 1);
  while (i > 0 && !is_dir_sep(p[i - 1], h)) --i;
  if (i == 0) return ".";
  while (i > 0 && is_dir_sep(p[i - 1], h)) --i;
  if (i == 0) return p.substr(0, 1);
  return p.substr(0, i);
}

std::string_view generic_basename(std::string_view p, HostKind h) {
  if (p.empty()) return ".";
  std::size_t end = p.size();
  while (end > 0 && is_dir_sep(p[end - 1], h)) --end;
  if (end == 0) return p.substr(0, 1);
  std::size_t begin = end;
  while (begin > 0 && !is_dir_sep(p[begin - 1], h)) --begin;
  return p.substr(begin, end - begin);
}

}  // namespace

bool is_root(std::string_view p, HostKind h) {
  if (!is_windows(h)) return p == "/" || p == "//";
  std::size_t colon = p.find(':');
  if (colon == std::string_view::npos) return p.size() == 1;
  std::string_view rest = p.substr(colon + 1);
  if (rest.find(':') != std::string_view::npos) return false;
  return colon == 1 && (rest == "/" || rest == "\\");
}

bool is_abs(std::string_view p, HostKind h) {
  if (!is_windows(h)) return !p.empty() && p[0] == '/';
  std::size_t colon = p.find(':');
  return (colon == std::string_view::npos ? p.size() : colon) == 1;
}

std::string normalize(std::string_view p, HostKind h) {
  const bool windows = is_windows(h);
  const bool absolute = !windows && !p.empty() && (p[0] == '/' || p[0] == '\\');
  const char sep = dir_sep_char(h);
  // The kept components are written out as they come; ".." takes the last
  // one back off the end.
  std::string out;
  out.reserve(p.size());
  if (absolute) out += '/';
  const std::size_t first = out.size();
  std::size_t kept = 0;
  std::size_t begin = 0;
  while (begin <= p.size()) {
    std::size_t end = begin;
    while (end < p.size() && p[end] != '/' && p[end] != '\\') ++end;
    std::string_view piece = p.substr(begin, end - begin);
    if (piece == "..") {
      if (kept >= 2 || (kept == 1 && !windows)) {
        out.resize(kept == 1 ? first : out.rfind(sep));
        --kept;
      }
    } else if (!piece.empty() && piece != ".") {
      if (kept > 0) out += sep;
      out += piece;
      ++kept;
    }
    begin = end + 1;
  }
  return out;
}

void concat_onto(std::string& dir, std::string_view name, HostKind h) {
  if (!dir.empty() && !is_dir_sep(dir.back(), h)) dir += dir_sep_char(h);
  dir += name;
}

std::string concat(std::string_view dir, std::string_view name, HostKind h) {
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out += dir;
  concat_onto(out, name, h);
  return out;
}

std::string_view dirname_within(std::string_view p, HostKind h) {
  if (is_windows(h) && has_drive(p)) {
    std::string_view rest = generic_dirname(p.substr(2), h);
    if (rest == ".") return {};
    return p.substr(0, 2 + rest.size());
  }
  return generic_dirname(p, h);
}

std::string_view basename_within(std::string_view p, HostKind h) {
  if (is_windows(h) && has_drive(p)) p.remove_prefix(2);
  return generic_basename(p, h);
}

std::string dirname(std::string_view p, HostKind h) {
  if (is_windows(h) && has_drive(p)) {
    std::string out(p.substr(0, 2));
    out += generic_dirname(p.substr(2), h);
    return out;
  }
  return std::string(generic_dirname(p, h));
}

std::string basename(std::string_view p, HostKind h) {
  if (is_windows(h) && has_drive(p)) p.remove_prefix(2);
  return std::string(generic_basename(p, h));
}

}  // namespace vostc

namespace vostc {

// The build names the platform's OS type ("Unix" on Linux and macOS).
#ifndef VOSTC_OS_TYPE
#define VOSTC_OS_TYPE "Unix"
#endif

HostKind native_host() { return host_kind_of(VOSTC_OS_TYPE); }

}  // namespace vostc
