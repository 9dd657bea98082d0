// Lexical path operations: text in, text out, no file system.
//
// Each operation takes the host kind whose rules it applies, so every form
// is available (and tested) on every platform; the running platform's kind
// is `native_host()`. The examples below are POSIX unless marked.
#pragma once

#include <string>
#include <string_view>

namespace vostc {

enum class HostKind { Posix, Windows, Cygwin };

// "Win32" => Windows, "Cygwin" => Cygwin, anything else => Posix.
HostKind host_kind_of(std::string_view os_type);

// The kind of the platform this executable was built for.
HostKind native_host();

// Windows hosts use the Windows forms of is_root, is_abs and normalize and
// the backslash as separator; Cygwin uses the POSIX forms of those.
inline bool is_windows(HostKind h) { return h == HostKind::Windows; }
inline char dir_sep_char(HostKind h) { return is_windows(h) ? '\\' : '/'; }

// / and // => true; ///, /a and the empty path => false.
// Windows: D:\, D:/, \, / and x => true; D:, D:\x, ab => false.
bool is_root(std::string_view p, HostKind h);

// /x => true; the empty path and \a => false.
// Windows: the text before the first colon is one byte (D:\x, D:, /, x).
bool is_abs(std::string_view p, HostKind h);

// Resolves empty, "." and ".." components lexically: /a/./b//z/ => /a/b/z,
// a/../../b => b, /x/../../y => /y, a\b => a/b, ../.. => the empty path.
// Windows: /a/b => a\b, D:\x\..\.. => D:, a/.. => a.
std::string normalize(std::string_view p, HostKind h);

// a + b => a/b, a/ + b => a/b, the empty path + b => b, a + /b => a//b.
// Windows: D: + x => D:x, a + b => a\b. Cygwin: a\ + b => a\b.
std::string concat(std::string_view dir, std::string_view name, HostKind h);

// dir = concat(dir, name), without a new string.
void concat_onto(std::string& dir, std::string_view name, HostKind h);

// a/b => a, /a => /, a => ., //a//b// => //a, the empty path => .
// Windows: D:\a\b => D:\a, D: => D:., \\srv\share => \\srv.
std::string dirname(std::string_view p, HostKind h);

// /a/b/ => b, / => /, a// => a, /a/b/.. => .., the empty path => .
// Windows: D:\a\b\ => b, D: => ., D:\ => \.
std::string basename(std::string_view p, HostKind h);

// dirname and basename as views into `p` (or of a literal "."), for code
// that walks up a path without copying it. dirname_within gives the empty
// view where the result is no part of `p`: Windows D:x => D:.
std::string_view dirname_within(std::string_view p, HostKind h);
std::string_view basename_within(std::string_view p, HostKind h);

}  // namespace vostc
