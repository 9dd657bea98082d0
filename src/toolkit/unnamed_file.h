// Files that no name in their directory reaches until they are linked in,
// where the system has them (Linux: O_TMPFILE); one small unit per system.
#pragma once

namespace vostc::toolkit {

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

}  // namespace vostc::toolkit
