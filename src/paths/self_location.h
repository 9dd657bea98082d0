// Where the launcher really is: the working directory, the running
// executable's path and the link-following resolution of that path.
//
// Paths made here live in the run's arena, NUL-terminated; a result that
// is an input unchanged is that input itself.
#pragma once

#include "base/bytes.h"
#include "paths/path_text.h"

namespace vostc {

// The working directory, read into the run's arena: 4,096 bytes first,
// and as many more as a longer one takes. Fails with Sys_error and the
// strerror text when it cannot be read (removed, unreadable); ERANGE when
// the platform cannot tell a path that long.
Bytes read_start_cwd();

// The working directory where the system's own call refuses it for its
// length (Linux's stops at 4,095 bytes), found by walking up from it to
// the root, each directory's name looked up in its parent; false, with
// `error`, where it cannot be found so (a directory above it that cannot
// be read, one removed, a root that is not the process's root), or where
// the platform has no such walk.
bool platform_long_cwd(Bytes& path, int& error);

// True when `p` names a symbolic link; any lstat failure counts as false.
bool is_symlink(Bytes p);

// The whole target of the link `p`. Fails with Unix_error(code,
// "readlink", p) when it cannot be read.
Bytes read_link(Bytes p);

// How many links one resolution may follow before it is taken for a loop.
inline constexpr int kMaxLinksFollowed = 40;

// `p` made absolute against `cwd`, with every symbolic link along it
// followed: the last component first, then each directory above it.
// Absolute inputs are taken as written. A relative input is joined to
// `cwd`, and a relative link target to the link's directory, and each is
// normalised as the system walks it: a ".." after a linked directory goes
// to that directory's real parent. Past kMaxLinksFollowed links it fails
// with Unix_error(ELOOP, "readlink", <the link it would have read>). In the
// Windows form a drive-relative path (D:, D:x, D:a\b) has no root above
// it and is kept as written.
//
// It runs in a loop, in stack space that does not grow with the input, and
// in time and memory that grow with the length of the path, not its
// square (the number of links followed being bounded).
Bytes resolve_path(Bytes p, Bytes cwd, HostKind h);

// The platform's record of the running executable's path, or false when it
// keeps none; `error` then holds why.
bool platform_exe_path(Bytes& path, int& error);

// True where that record is the path of the file the system opened, with
// every link on the way already followed (Linux's /proc/self/exe); false
// where it is the path as the caller wrote it (macOS).
extern const bool kPlatformExePathIsResolved;

// resolve_path for a path that the system has already resolved: such a
// path, when it is in the plain form the system writes (absolute, with no
// empty, "." or ".." component), holds no link, so it is its own result
// and no directory above it needs a look. Any other form, and the name of
// a file deleted since ("... (deleted)", which any file may now bear), is
// resolved in full.
Bytes resolve_resolved_path(Bytes p, Bytes cwd, HostKind h);

// Argument 0 searched along `path_var` (the PATH the process started with,
// null when unset): used as it is when it holds a slash, else the first
// `dir/arg0` that stat() finds to be a regular file, else as it is.
Bytes search_path_for(Bytes arg0, const char* path_var);

// curExecutable: the running executable's path, made absolute against
// `cwd` with every link followed. The path is the platform's record where
// it keeps one, else argument 0 searched along PATH. A process with
// set-user-ID or set-group-ID privileges must not let its caller's
// argument 0 choose the program it runs, so there the record is the only
// source. Without a record, an empty argument 0 names nothing either. In
// both cases the run fails with Unix_error(<why there is no record>,
// "readlink", "/proc/self/exe").
Bytes own_path(Bytes arg0, bool secure, Bytes cwd, HostKind h);

}  // namespace vostc
