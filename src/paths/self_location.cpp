#include "paths/self_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "launcher/failure.h"

namespace vostc {

std::string read_start_cwd() {
  char buf[4096];
  if (getcwd(buf, sizeof buf) == nullptr)
    throw Failure::sys_error_of_errno(errno);
  return buf;
}

bool is_symlink(const std::string& p) {
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) return false;
  return S_ISLNK(st.st_mode);
}

std::string read_link(const std::string& p) {
  char buf[1024];
  ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
  if (n < 0) uerror("readlink", p);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string resolve_path(std::string_view p, std::string_view cwd,
                         HostKind h) {
  // Resolving q means resolving dirname(q) and appending basename(q); the
  // pending basenames are kept here, innermost last, instead of recursing.
  std::vector<std::string> pending;
  std::string current(p);
  int links_left = kMaxLinksFollowed;
  std::string result;
  for (;;) {
    std::string q = is_abs(current, h) ? std::move(current)
                                       : normalize(concat(cwd, current, h), h);
    if (is_root(q, h)) {
      result = std::move(q);
      break;
    }
    if (is_symlink(q)) {
      if (links_left-- == 0) throw Failure::unix_error(ELOOP, "readlink", q);
      std::string target = read_link(q);
      current = is_abs(target, h) ? std::move(target)
                                  : normalize(concat(dirname(q, h), target, h), h);
      continue;
    }
    pending.push_back(basename(q, h));
    current = dirname(q, h);
  }
  for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    result = concat(result, *it, h);
  return result;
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

std::string discover_exe_path(std::string_view arg0, const char* path_var,
                              bool secure) {
  std::string path;
  int error = 0;
  if (platform_exe_path(path, error)) return path;
  if (secure) throw Failure::unix_error(error, "readlink", "/proc/self/exe");
  return search_path_for(arg0, path_var);
}

}  // namespace vostc
