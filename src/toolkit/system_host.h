// What the tools need of the system they run on beyond its POSIX calls,
// the one seam of each system, chosen by the build: a unit of its own
// (system_host_linux.cpp, system_host_macos.cpp, system_host_windows.cpp)
// with what it shares with others (system_host_posix.cpp for Linux and
// macOS; system_host_generic.cpp for the systems without Linux's unnamed
// files and per-file-system sync). The POSIX calls themselves come from
// "system_calls.h".
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "paths/path_text.h"

namespace vostc::toolkit {

// The kind of system the tools run on: the rules of the paths they are
// given and of the paths a launcher made for this system uses.
extern const HostKind kToolHost;

// The names in the directory open at `dir_fd`, "." and ".." left out, in
// the order the system lists them; false with errno set when it cannot be
// read. On Windows the names are UTF-8, whatever the code page.
bool directory_names(int dir_fd, std::vector<std::string>& names);

// The arguments after argument 0, as bytes: on Windows the command line's
// UTF-16 as UTF-8, so that any file name passes.
std::vector<std::string> tool_arguments(int argc, char** argv);

// Sets up the process before a tool's command runs: the standard
// descriptors held open, a write past the size limit an error rather than
// a kill, output bytes written as they are.
void prepare_tool_process();

// The absolute path of the running executable with every symbolic link
// followed, or empty when the system cannot say.
std::string own_path();

// Puts on disk everything written to the file system that holds the
// directory open at `dir_fd`, the directory itself included: the one sync
// of a batch of write_staged calls without theirs. Throws ToolError
// naming `dir_name`.
void sync_file_system(int dir_fd, const std::string& dir_name);

// Files that no name in their directory reaches until they are linked in,
// where the system has them (Linux: O_TMPFILE).
//
// A new file open for writing, mode 0600, in the directory open at
// `dir_fd`, or -1 with errno set.
int open_unnamed_file(int dir_fd);

// Whether open_unnamed_file failed only because the system or the file
// system has no unnamed files, so a named one must do.
bool unnamed_files_unsupported(int error);

// Gives the unnamed file open at `fd` the name `name` in the directory open
// at `dir_fd`: 0, or -1 with errno set (EEXIST when the name is taken).
int link_unnamed_file(int fd, int dir_fd, const char* name);

// Whether link_unnamed_file failed only because this process has no way to
// link an unnamed file in, so a named one must do.
bool unnamed_link_unsupported(int error);

// The system's calls for the extended attributes of an open file, in
// Linux's form (flistxattr, fgetxattr, fsetxattr, fremovexattr): macOS's
// take a position and options besides; Windows keeps none, so a file lists
// none, reading one fails with ENODATA and writing or removing one with
// ENOTSUP.
ssize_t xattr_list(int fd, char* names, std::size_t size);
ssize_t xattr_get(int fd, const char* name, void* value, std::size_t size);
int xattr_set(int fd, const char* name, const void* value, std::size_t size);
int xattr_remove(int fd, const char* name);

// Whether xattr_get failed because the file has no attribute of that name.
bool xattr_missing(int error);

}  // namespace vostc::toolkit
