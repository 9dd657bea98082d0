// Stores for Windows launchers. A Windows launcher finds its programs by
// Windows paths, so its store is an absolute Windows path, and a launcher
// of the other kind takes a POSIX one:
//
//   is_windows_store("C:\\store")              => true
//   is_windows_store("d:/store")               => true
//   is_windows_store("\\\\server\\share\\st")  => true
//   is_windows_store("/opt/store")             => false
//   is_windows_store("C:store"), ("\\store")   => false (relative to a
//                                                 drive's directory, or to
//                                                 the current drive)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vostc::relocate {

bool is_windows_store(std::string_view path);

// Throws ToolError (bad usage) when a Windows STORE begins with \\?\ or
// \\.\ (C:\x and UNC\... alike), holds a control byte (NUL, newline, tab
// among them), ';', which would split every search path a Windows launcher
// sets, ':' past its drive, a byte no Windows name may hold (" * ? < > |),
// or what no store may hold (check_store_text), or ends in a separator:
// the same refusals as a POSIX store, and Windows' own.
void check_new_windows_store(std::string_view path);

// Why STORE does not suit a launcher that is a PE file (`pe`) or not:
// "a Windows launcher needs a Windows store such as C:\\store, not ...",
// or nothing when it suits.
std::optional<std::string> store_kind_fault(std::string_view store, bool pe);

}  // namespace vostc::relocate
