#include "paths/self_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <forward_list>
#include <vector>

#include "launcher/failure.h"

namespace vostc {

std::string read_start_cwd() {
  char buf[4096];
  if (getcwd(buf, sizeof buf) == nullptr)
    throw Failure::sys_error_of_errno(errno);
  return buf;
}

namespace {

bool is_symlink_at(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0) return false;
  return S_ISLNK(st.st_mode);
}

// is_symlink for a view, through a NUL-terminated copy on the stack.
bool is_symlink_view(std::string_view p) {
  char buf[1024];
  if (p.size() >= sizeof buf) return is_symlink(std::string(p));
  std::memcpy(buf, p.data(), p.size());
  buf[p.size()] = '\0';
  return is_symlink_at(buf);
}

}  // namespace

bool is_symlink(const std::string& p) { return is_symlink_at(p.c_str()); }

std::string read_link(const std::string& p) {
  char buf[1024];
  ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
  if (n < 0) uerror("readlink", p);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string resolve_path(std::string_view p, std::string_view cwd,
                         HostKind h) {
  // Resolving q means resolving dirname(q) and appending basename(q). The
  // walk up is done on views, into the input or into `texts` (the paths
  // made here), and the pending basenames, innermost last, are joined onto
  // the root at the end.
  std::forward_list<std::string> texts;
  auto keep = [&texts](std::string s) -> std::string_view {
    texts.push_front(std::move(s));
    return texts.front();
  };
  auto parent = [&keep, h](std::string_view q) {
    std::string_view d = dirname_within(q, h);
    return d.empty() ? keep(dirname(q, h)) : d;
  };
  std::vector<std::string_view> pending;
  pending.reserve(16);
  std::string_view current = p;
  int links_left = kMaxLinksFollowed;
  std::string_view root;
  for (;;) {
    std::string_view q = is_abs(current, h)
                             ? current
                             : keep(normalize(concat(cwd, current, h), h));
    if (is_root(q, h)) {
      root = q;
      break;
    }
    if (is_symlink_view(q)) {
      std::string link(q);
      if (links_left-- == 0) throw Failure::unix_error(ELOOP, "readlink", link);
      std::string target = read_link(link);
      current = is_abs(target, h)
                    ? keep(std::move(target))
                    : keep(normalize(concat(parent(q), target, h), h));
      continue;
    }
    pending.push_back(basename_within(q, h));
    current = parent(q);
  }
  std::size_t size = root.size();
  for (std::string_view name : pending) size += 1 + name.size();
  std::string result;
  result.reserve(size);
  result = root;
  for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    concat_onto(result, *it, h);
  return result;
}

namespace {

bool is_plain_absolute(std::string_view p) {
  if (p.size() < 2 || p[0] != '/' || p.back() == '/') return false;
  std::size_t begin = 1;
  while (begin <= p.size()) {
    std::size_t end = p.find('/', begin);
    if (end == std::string_view::npos) end = p.size();
    const std::string_view piece = p.substr(begin, end - begin);
    if (piece.empty() || piece == "." || piece == "..") return false;
    begin = end + 1;
  }
  return true;
}

}  // namespace

std::string resolve_resolved_path(std::string_view p, std::string_view cwd,
                                  HostKind h) {
  constexpr std::string_view deleted = " (deleted)";
  const bool deleted_since =
      p.size() >= deleted.size() && p.substr(p.size() - deleted.size()) == deleted;
  if (h == HostKind::Posix && is_plain_absolute(p) && !deleted_since)
    return std::string(p);
  return resolve_path(p, cwd, h);
}

std::string search_path_for(std::string_view arg0, const char* path_var) {
  if (arg0.find('/') != std::string_view::npos || path_var == nullptr)
    return std::string(arg0);
  std::string_view dirs = path_var;
  for (;;) {
    std::size_t colon = dirs.find(':');
    std::string_view entry = dirs.substr(0, colon);
    std::string candidate(entry.empty() ? std::string_view(".") : entry);
    candidate += '/';
    candidate += arg0;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::string(arg0);
}

std::string discover_exe_path(std::string_view arg0, bool secure,
                              bool& recorded) {
  std::string path;
  int error = 0;
  recorded = platform_exe_path(path, error);
  if (recorded) return path;
  if (secure) throw Failure::unix_error(error, "readlink", "/proc/self/exe");
  // PATH is looked up only here, where the platform keeps no record: a
  // large environment is otherwise scanned once, by the seeding. Nothing
  // has changed the environment yet, so this is the PATH the process
  // started with.
  return search_path_for(arg0, std::getenv("PATH"));
}

}  // namespace vostc
