#include "paths/self_location.h"

#include <errno.h>
#include <limits.h>
#include <stdint.h>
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
  // Most directories fit the first 4,096 bytes; a longer one asks for
  // twice as many until it fits (the C library reports a buffer too small
  // as ERANGE).
  size_t size = 4096;
  for (;;) {
    char* const buf = arena().allocate_array<char>(size);
    if (getcwd(buf, size) != nullptr) {
      const size_t length = strlen(buf);
      // The path is usually a few dozen bytes: what follows it goes on in
      // the page it was written to.
      arena().trim(buf, size, length + 1);
      return Bytes(buf, length);
    }
    if (errno == ERANGE && size <= static_cast<size_t>(-1) / 4) {
      size *= 2;
      continue;
    }
    int error = errno;
    // The kernel's own call stops at 4,095 bytes, and some C libraries
    // (musl) pass its refusal on as it is: the platform then finds the
    // directory by walking up from it. A directory that was removed is
    // refused before the length is looked at, and stays a failure.
    if (error == ENAMETOOLONG) {
      Bytes path;
      if (platform_long_cwd(path, error)) return path;
    }
    // A path too long for the platform is ERANGE, as the C library's own
    // walk up the tree reports it.
    fail(Failure::sys_error_of_errno(error == ENAMETOOLONG ? ERANGE : error));
  }
}

namespace {

// A path of PATH_MAX bytes or more, its NUL byte included, fails every
// call with ENAMETOOLONG: it is not asked about. (A long argument 0 has
// tens of thousands of such prefixes.)
bool system_takes(size_t length) {
#ifdef PATH_MAX
  return length < PATH_MAX;
#else
  (void)length;
  return true;
#endif
}

}  // namespace

bool is_symlink(Bytes p) {
  if (!system_takes(p.size())) return false;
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
      target.set_size(length + 1);
      target.shrink_to_fit();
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

// lstat of the NUL-terminated `path`: true for a symbolic link, false for
// anything else and for any failure.
bool lstat_is_link(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

// One resolution of a path: the links it follows count against one bound,
// the resolutions of linked directories that it needs on the way included.
//
// It is a loop over an explicit work list, not a recursion: a ".." after a
// linked directory, in a relative link target or a relative input, needs
// that directory resolved first, so the walk that meets it waits on the
// list (`waiting_`) while the directory's own resolution runs, and goes on
// with its result. Every walk that waits has met a link that the
// resolution it waits for follows first, so the list is never longer than
// the bound on links, and the stack stays the same whatever the input.
//
// Memory and time grow with the length of what is resolved, not with its
// square: each path is walked up on views into one buffer, which is ended
// with a NUL byte in place for each look at the system (and restored), and
// a walk builds its path in one buffer that each ".." shortens.
class Resolver {
 public:
  Resolver(Bytes cwd, HostKind h) : cwd_(cwd), h_(h) {}

  Bytes resolve(Bytes p);

 private:
  // A walk of a joined path, component by component, as the system walks
  // it: what is left of the path, and whether its result is the absolute
  // form of a relative input (else it is a link's target).
  struct Walk {
    Bytes rest;
    bool gives_input;
  };
  // A walk waiting for the resolution of the linked directory it met, and
  // where the pending names of the resolution that began the walk begin.
  struct Waiting {
    Walk walk;
    size_t base;
  };

  Bytes parent(Bytes q) {
    const Bytes d = dirname_within(q, h_);
    return d.empty() ? dirname(q, h_) : d;
  }
  bool names_link(Bytes q);
  bool start_walk(Bytes dir, Bytes target, bool gives_input, Bytes& lexical);
  bool advance(Bytes& done, Bytes& linked);
  void resume(Bytes resolved);
  Bytes joined_names(Bytes root, size_t base);

  Bytes cwd_;
  HostKind h_;
  int links_left_ = kMaxLinksFollowed;
  // The string the current path is a view into (or is), which this
  // resolution made and may write a NUL byte into for a moment.
  Bytes own_;
  // The names each resolution under way has still to append, innermost
  // last; each resolution's begin at its base.
  Array<Bytes> pending_;
  Array<Waiting> waiting_;
  Walk walk_;
  Text path_;  // the walk's components so far, each after a '/'
};

// is_symlink of `q`, ended in place when it lies in the resolution's own
// buffer: no copy of the path for each directory looked at.
bool Resolver::names_link(Bytes q) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(q.data());
  const uintptr_t own = reinterpret_cast<uintptr_t>(own_.data());
  if (begin < own || begin + q.size() > own + own_.size()) return is_symlink(q);
  if (!system_takes(q.size())) return false;
  // The byte after `q` is in the buffer (at most its final NUL byte).
  char* const end = const_cast<char*>(q.data()) + q.size();
  const char kept = *end;
  *end = '\0';
  const bool link = lstat_is_link(q.data());
  *end = kept;
  return link;
}

// normalize(concat(dir, target)) as the system walks it: a ".." after a
// link goes to the parent of the link's own target, not to the directory
// the link sits in. Where no ".." is written, or the path is not absolute,
// or the host is not POSIX, this is exactly the lexical result, given in
// `lexical`, and false is returned; else the walk is set up (true).
bool Resolver::start_walk(Bytes dir, Bytes target, bool gives_input,
                          Bytes& lexical) {
  const Bytes joined = concat(dir, target, h_);
  if (h_ != HostKind::Posix || !has_parent_piece(target) ||
      !is_abs(joined, h_)) {
    lexical = normalize(joined, h_);
    return false;
  }
  walk_ = {joined, gives_input};
  path_.clear();
  return true;
}

// Takes the walk's components until it ends (true, its path in `done`) or
// meets a ".." after a linked directory (false, that directory's path in
// `linked`, for a resolution of its own). A backslash separates components
// here as a slash does, as normalize has it on POSIX.
bool Resolver::advance(Bytes& done, Bytes& linked) {
  Bytes& rest = walk_.rest;
  while (!rest.empty()) {
    const size_t slash = find_slash(rest, 0);
    const Bytes piece = rest.substr(0, slash);
    rest = slash == Bytes::npos ? Bytes() : rest.substr(slash + 1);
    if (piece.empty() || piece == ".") continue;
    if (piece != "..") {
      path_ += '/';
      path_ += piece;
      continue;
    }
    if (path_.empty()) continue;
    bool link = false;
    if (system_takes(path_.size())) {
      path_ += '\0';
      link = lstat_is_link(path_.data());
      path_.resize(path_.size() - 1);
    }
    if (link) {
      linked = path_.finish();
      return false;
    }
    path_.resize(path_.view().rfind('/'));
  }
  // The root, where nothing is left, in a buffer of the walk's own too.
  if (path_.empty()) path_ += '/';
  done = path_.finish();
  return true;
}

// The walk goes on from the parent of the linked directory it met, now
// resolved: the root's parent is the root.
void Resolver::resume(Bytes resolved) {
  path_.assign(normalize(resolved, h_));
  const size_t slash = path_.view().rfind('/');
  path_.resize(slash == Bytes::npos ? 0 : slash);
}

// `root` and the pending names from `base` on, innermost last, joined; the
// names are taken off the list.
Bytes Resolver::joined_names(Bytes root, size_t base) {
  size_t size = root.size();
  for (size_t i = base; i < pending_.size(); ++i)
    size += 1 + pending_[i].size();
  Text result(size);
  result += root;
  for (size_t i = pending_.size(); i > base; --i)
    concat_onto(result, pending_[i - 1], h_);
  pending_.set_size(base);
  return result.finish();
}

Bytes Resolver::resolve(Bytes p) {
  // Resolving q means resolving dirname(q) and appending basename(q). The
  // walk up is done on views into one string, and the pending names are
  // joined onto the root at the end.
  Bytes current = arena().copy(p);
  own_ = current;
  size_t base = 0;
  bool walking = false;
  for (;;) {
    Bytes q;
    bool have_q = false;
    if (walking) {
      Bytes done, linked;
      if (!advance(done, linked)) {
        // The walk waits while the linked directory is resolved, which
        // follows that link first.
        if (waiting_.size() > static_cast<size_t>(kMaxLinksFollowed))
          fail(Failure::unix_error(ELOOP, "readlink", linked));
        waiting_.push_back({walk_, base});
        base = pending_.size();
        walking = false;
        current = own_ = linked;
        continue;
      }
      walking = false;
      own_ = done;
      if (walk_.gives_input) {
        q = done;
        have_q = true;
      } else {
        current = done;
      }
    }
    if (!have_q) {
      if (is_abs(current, h_)) {
        q = current;
      } else {
        // A relative input is made absolute as the system walks it too.
        Bytes lexical;
        if (start_walk(cwd_, current, true, lexical)) {
          walking = true;
          continue;
        }
        q = own_ = lexical;
      }
    }
    Bytes root;
    if (is_root(q, h_)) {
      root = q;
    } else if (names_link(q)) {
      if (links_left_-- == 0) fail(Failure::unix_error(ELOOP, "readlink", q));
      const Bytes target = read_link(q);
      if (is_abs(target, h_)) {
        current = own_ = target;
        continue;
      }
      Bytes lexical;
      if (start_walk(parent(q), target, false, lexical)) {
        walking = true;
        continue;
      }
      current = own_ = lexical;
      continue;
    } else {
      const Bytes up = parent(q);
      // A Windows drive-relative path (D:, D:x) has no root to reach: its
      // dirname is D:. again. The walk stops there and keeps it as written.
      if (up.size() < q.size()) {
        pending_.push_back(basename_within(q, h_));
        current = up;
        continue;
      }
      root = q;
    }
    // The resolution at the top of the list is done: the walk that waited
    // for it, if any, goes on.
    const Bytes resolved = joined_names(root, base);
    if (waiting_.empty()) return resolved;
    const Waiting w = waiting_.back();
    waiting_.pop_back();
    walk_ = w.walk;
    base = w.base;
    resume(resolved);
    walking = true;
  }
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
