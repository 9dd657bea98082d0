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
  // A target is read whole, whatever its length: a cut one names another
  // file. The system reports a full buffer when the target may not fit.
  std::string target(1024, '\0');
  for (;;) {
    ssize_t n = readlink(p.c_str(), target.data(), target.size());
    if (n < 0) uerror("readlink", p);
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(2 * target.size());
  }
}

namespace {

bool has_parent_piece(std::string_view t) {
  std::size_t begin = 0;
  for (;;) {
    std::size_t end = t.find_first_of("/\\", begin);
    if (end == std::string_view::npos) end = t.size();
    if (t.substr(begin, end - begin) == "..") return true;
    if (end == t.size()) return false;
    begin = end + 1;
  }
}

// One resolution of a path: the links it follows count against one bound,
// nested resolutions of directories included.
class Resolver {
 public:
  Resolver(std::string_view cwd, HostKind h) : cwd_(cwd), h_(h) {}

  std::string resolve(std::string_view p);

 private:
  std::string_view keep(std::string s) {
    texts_.push_front(std::move(s));
    return texts_.front();
  }
  std::string_view parent(std::string_view q) {
    std::string_view d = dirname_within(q, h_);
    return d.empty() ? keep(dirname(q, h_)) : d;
  }
  std::string target_path(std::string_view dir, std::string_view target);

  std::string_view cwd_;
  HostKind h_;
  int links_left_ = kMaxLinksFollowed;
  std::forward_list<std::string> texts_;
};

// normalize(concat(dir, target)) as the system walks it: a ".." after a
// link goes to the parent of the link's own target, not to the directory
// the link sits in. Where no link comes before a "..", this is exactly the
// lexical result.
std::string Resolver::target_path(std::string_view dir,
                                  std::string_view target) {
  std::string joined = concat(dir, target, h_);
  if (h_ != HostKind::Posix || !has_parent_piece(target) ||
      !is_abs(joined, h_))
    return normalize(joined, h_);
  for (char& c : joined)
    if (c == '\\') c = '/';
  std::string path;  // the components kept so far, each after a '/'
  std::string_view rest = joined;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view piece = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view()
                                           : rest.substr(slash + 1);
    if (piece.empty() || piece == ".") continue;
    if (piece != "..") {
      path += '/';
      path += piece;
      continue;
    }
    if (path.empty()) continue;
    if (is_symlink(path)) {
      path = normalize(resolve(path), h_);
      if (path == "/") continue;
    }
    path.resize(path.rfind('/'));
  }
  return path.empty() ? "/" : path;
}

std::string Resolver::resolve(std::string_view p) {
  // Resolving q means resolving dirname(q) and appending basename(q). The
  // walk up is done on views, into the input or into `texts_` (the paths
  // made here), and the pending basenames, innermost last, are joined onto
  // the root at the end.
  std::vector<std::string_view> pending;
  pending.reserve(16);
  std::string_view current = p;
  std::string_view root;
  for (;;) {
    std::string_view q = is_abs(current, h_)
                             ? current
                             : keep(normalize(concat(cwd_, current, h_), h_));
    if (is_root(q, h_)) {
      root = q;
      break;
    }
    if (is_symlink_view(q)) {
      std::string link(q);
      if (links_left_-- == 0)
        throw Failure::unix_error(ELOOP, "readlink", link);
      std::string target = read_link(link);
      current = is_abs(target, h_)
                    ? keep(std::move(target))
                    : keep(target_path(parent(q), target));
      continue;
    }
    const std::string_view up = parent(q);
    // A Windows drive-relative path (D:, D:x) has no root to reach: its
    // dirname is D:. again. The walk stops there and keeps it as written.
    if (up.size() >= q.size()) {
      root = q;
      break;
    }
    pending.push_back(basename_within(q, h_));
    current = up;
  }
  std::size_t size = root.size();
  for (std::string_view name : pending) size += 1 + name.size();
  std::string result;
  result.reserve(size);
  result = root;
  for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    concat_onto(result, *it, h_);
  return result;
}

}  // namespace

std::string resolve_path(std::string_view p, std::string_view cwd,
                         HostKind h) {
  return Resolver(cwd, h).resolve(p);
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
