// A path split at its last separator, by the rules of a kind of system:
// the tools' own, or any other, so that every form is tested on every
// system.
#pragma once

#include <string_view>
#include <utility>

#include "paths/path_text.h"
#include "toolkit/system_host.h"

namespace vostc::toolkit {

// The position of the last separator of names in `path`, or npos.
//   POSIX: a/b\c => 1     Windows: a/b\c => 3
std::size_t last_separator(std::string_view path, HostKind host = kToolHost);

// `path` split at its last separator: the directory, which keeps the
// separator where it alone makes it a root, and the last name; the
// directory is empty where `path` has no separator.
//   /a/b => /a, b    /a => /, a    a => "", a    a/ => a, ""
//   Windows: C:\a\b => C:\a, b    C:\a => C:\, a    \a => \, a    C:a => C:, a
std::pair<std::string_view, std::string_view> split_last(std::string_view path,
                                                         HostKind host = kToolHost);

}  // namespace vostc::toolkit
