// Lexical path operations: text in, text out, no file system.
//
// Each operation takes the host kind whose rules it applies, so every form
// is available (and tested) on every platform; the running platform's kind
// is `native_host()`. The examples below are POSIX unless marked.
//
// Results that are new text live in the run's arena, NUL-terminated, so
// they can go to the system as they are.
#pragma once

#include "base/bytes.h"

namespace vostc {

class Text;

enum class HostKind { Posix, Windows, Cygwin };

// "Win32" => Windows, "Cygwin" => Cygwin, anything else => Posix.
HostKind host_kind_of(Bytes os_type);

// The kind of the platform this executable was built for.
HostKind native_host();

// Windows hosts use the Windows forms of is_root, is_abs and normalize and
// the backslash as separator; Cygwin uses the POSIX forms of those.
inline bool is_windows(HostKind h) { return h == HostKind::Windows; }
inline char dir_sep_char(HostKind h) { return is_windows(h) ? '\\' : '/'; }

// / and // => true; ///, /a and the empty path => false.
// Windows: D:\, D:/, \, / and x => true; D:, D:\x, ab => false.
bool is_root(Bytes p, HostKind h);

// /x => true; the empty path and \a => false.
// Windows: the text before the first colon is one byte (D:\x, D:, /, x).
bool is_abs(Bytes p, HostKind h);

// Resolves empty, "." and ".." components lexically: /a/./b//z/ => /a/b/z,
// a/../../b => b, /x/../../y => /y, a\b => a/b, ../.. => the empty path.
// Windows: /a/b => a\b, D:\x\..\.. => D:, a/.. => a.
Bytes normalize(Bytes p, HostKind h);

// a + b => a/b, a/ + b => a/b, the empty path + b => b, a + /b => a//b.
// Windows: D: + x => D:x, a + b => a\b. Cygwin: a\ + b => a\b.
Bytes concat(Bytes dir, Bytes name, HostKind h);

// dir = concat(dir, name), in place.
void concat_onto(Text& dir, Bytes name, HostKind h);

// a/b => a, /a => /, a => ., //a//b// => //a, the empty path => .
// Windows: D:\a\b => D:\a, D: => D:., \\srv\share => \\srv.
Bytes dirname(Bytes p, HostKind h);

// /a/b/ => b, / => /, a// => a, /a/b/.. => .., the empty path => .
// Windows: D:\a\b\ => b, D: => ., D:\ => \.
Bytes basename(Bytes p, HostKind h);

// A path in the plain form the kernel writes of a file it opened: absolute,
// with no empty, "." or ".." component and no trailing slash. /a/b => true;
// /a//b, /a/./b, /a/.., /a/ and / => false.
bool is_plain_absolute(Bytes p);

// dirname and basename as views into `p` (or of a literal "."), for code
// that walks up a path without copying it. dirname_within gives the empty
// view where the result is no part of `p`: Windows D:x => D:.
Bytes dirname_within(Bytes p, HostKind h);
Bytes basename_within(Bytes p, HostKind h);

}  // namespace vostc
