#include "paths/self_location.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/arena.h"
#include "base/array.h"
#include "base/failure.h"

namespace vostc {

// The launcher runs within the stack that a small C program needs (a few
// KiB under a 12 KiB limit), so buffers the system fills come from the
// run's arena, where only the bytes written touch memory.
Bytes read_start_cwd() {
  constexpr size_t kSize = 4096;
  char* const buf = arena().allocate_array<char>(kSize);
  if (getcwd(buf, kSize) == nullptr) {
    // A path longer than the buffer is ERANGE, as the C library's own walk
    // up the tree reports it; the kernel's call, which some C libraries
    // pass on as it is, says ENAMETOOLONG.
    fail(Failure::sys_error_of_errno(errno == ENAMETOOLONG ? ERANGE : errno));
  }
  return Bytes(buf, strlen(buf));
}

bool is_symlink(Bytes p) {
  // The system wants a NUL-terminated path.
  const Bytes path = arena().copy(p);
  struct stat st;
  if (lstat(path.data(), &st) != 0) return false;
  return S_ISLNK(st.st_mode);
}

Bytes read_link(Bytes p) {
  const Bytes path = arena().copy(p);
  // A target is read whole, whatever its length: a cut one names another
  // file. The system reports a full buffer when the target may not fit.
  Array<char> target(1024);
  for (;;) {
    const ssize_t n = readlink(path.data(), target.data(), target.capacity());
    if (n < 0) uerror("readlink", path);
    const size_t length = static_cast<size_t>(n);
    if (length < target.capacity()) {
      target.data()[length] = '\0';
      return Bytes(target.data(), length);
    }
    target.reserve(2 * target.capacity());
  }
}

namespace {

// The first '/' or '\' at or after `from`, or npos.
size_t find_slash(Bytes s, size_t from) {
  for (size_t i = from; i < s.size(); ++i)
    if (s[i] == '/' || s[i] == '\\') return i;
  return Bytes::npos;
}

bool has_parent_piece(Bytes t) {
  size_t begin = 0;
  for (;;) {
    size_t end = find_slash(t, begin);
    if (end == Bytes::npos) end = t.size();
    if (t.substr(begin, end - begin) == "..") return true;
    if (end == t.size()) return false;
    begin = end + 1;
  }
}

// One resolution of a path: the links it follows count against one bound,
// nested resolutions of directories included.
class Resolver {
 public:
  Resolver(Bytes cwd, HostKind h) : cwd_(cwd), h_(h) {}

  Bytes resolve(Bytes p);

 private:
  Bytes parent(Bytes q) {
    const Bytes d = dirname_within(q, h_);
    return d.empty() ? dirname(q, h_) : d;
  }
  Bytes target_path(Bytes dir, Bytes target);

  Bytes cwd_;
  HostKind h_;
  int links_left_ = kMaxLinksFollowed;
};

// normalize(concat(dir, target)) as the system walks it: a ".." after a
// link goes to the parent of the link's own target, not to the directory
// the link sits in. Where no link comes before a "..", this is exactly the
// lexical result.
Bytes Resolver::target_path(Bytes dir, Bytes target) {
  const Bytes joined = concat(dir, target, h_);
  if (h_ != HostKind::Posix || !has_parent_piece(target) ||
      !is_abs(joined, h_))
    return normalize(joined, h_);
  // A backslash separates components here as a slash does, as normalize
  // has it on POSIX.
  Text path;  // the components kept so far, each after a '/'
  Bytes rest = joined;
  while (!rest.empty()) {
    const size_t slash = find_slash(rest, 0);
    const Bytes piece = rest.substr(0, slash);
    rest = slash == Bytes::npos ? Bytes() : rest.substr(slash + 1);
    if (piece.empty() || piece == ".") continue;
    if (piece != "..") {
      path += '/';
      path += piece;
      continue;
    }
    if (path.empty()) continue;
    if (is_symlink(path.view())) {
      path.assign(normalize(resolve(path.view()), h_));
      if (path.view() == "/") continue;
    }
    path.resize(path.view().rfind('/'));
  }
  return path.empty() ? Bytes("/") : path.finish();
}

Bytes Resolver::resolve(Bytes p) {
  // Resolving q means resolving dirname(q) and appending basename(q). The
  // walk up is done on views, into the input or into the paths made here
  // (which the arena keeps), and the pending basenames, innermost last, are
  // joined onto the root at the end.
  Array<Bytes> pending(16);
  Bytes current = p;
  Bytes root;
  for (;;) {
    const Bytes q = is_abs(current, h_)
                        ? current
                        : normalize(concat(cwd_, current, h_), h_);
    if (is_root(q, h_)) {
      root = q;
      break;
    }
    if (is_symlink(q)) {
      if (links_left_-- == 0) fail(Failure::unix_error(ELOOP, "readlink", q));
      const Bytes target = read_link(q);
      current = is_abs(target, h_) ? target : target_path(parent(q), target);
      continue;
    }
    const Bytes up = parent(q);
    // A Windows drive-relative path (D:, D:x) has no root to reach: its
    // dirname is D:. again. The walk stops there and keeps it as written.
    if (up.size() >= q.size()) {
      root = q;
      break;
    }
    pending.push_back(basename_within(q, h_));
    current = up;
  }
  size_t size = root.size();
  for (Bytes name : pending) size += 1 + name.size();
  Text result(size);
  result += root;
  for (size_t i = pending.size(); i > 0; --i)
    concat_onto(result, pending[i - 1], h_);
  return result.finish();
}

}  // namespace

Bytes resolve_path(Bytes p, Bytes cwd, HostKind h) {
  return Resolver(cwd, h).resolve(p);
}

Bytes resolve_resolved_path(Bytes p, Bytes cwd, HostKind h) {
  const bool deleted_since = p.ends_with(" (deleted)");
  if (h == HostKind::Posix && is_plain_absolute(p) && !deleted_since) return p;
  return resolve_path(p, cwd, h);
}

Bytes search_path_for(Bytes arg0, const char* path_var) {
  if (arg0.contains('/') || path_var == nullptr) return arg0;
  Bytes dirs = path_var;
  // One buffer serves every candidate; the one found is kept.
  Text candidate;
  for (;;) {
    const size_t colon = dirs.find(':');
    const Bytes entry = dirs.substr(0, colon);
    candidate.clear();
    candidate += entry.empty() ? Bytes(".") : entry;
    candidate += '/';
    candidate += arg0;
    candidate += '\0';
    struct stat st;
    if (stat(candidate.data(), &st) == 0 && S_ISREG(st.st_mode)) {
      candidate.resize(candidate.size() - 1);
      return candidate.finish();
    }
    if (colon == Bytes::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return arg0;
}

Bytes own_path(Bytes arg0, bool secure, Bytes cwd, HostKind h) {
  Bytes path;
  int error = 0;
  if (platform_exe_path(path, error))
    return kPlatformExePathIsResolved ? resolve_resolved_path(path, cwd, h)
                                      : resolve_path(path, cwd, h);
  // Without a record, only a non-empty argument 0 names the file; the
  // working directory alone is no path to a launcher, and a store found
  // beside it would be whoever runs it's choice.
  if (secure || arg0.empty())
    fail(Failure::unix_error(error, "readlink", "/proc/self/exe"));
  // PATH is looked up only here, where the platform keeps no record: a
  // large environment is otherwise scanned once, by the seeding. Nothing
  // has changed the environment yet, so this is the PATH the process
  // started with.
  return resolve_path(search_path_for(arg0, getenv("PATH")), cwd, h);
}

}  // namespace vostc
