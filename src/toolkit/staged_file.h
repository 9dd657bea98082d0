// A launcher's new file, written beside the old one and put in its place
// in one step, so that no name ever shows it half written or privileged
// before it is the launcher: the one way either tool writes a launcher.
//
// Where the system allows it (Linux, O_TMPFILE) the new file has no name
// while it is written and given its owner, attributes and mode; only then
// is it linked in under a short temporary name and renamed over the old
// file at once, every signal that can wait held off in between. Elsewhere,
// and on file systems without unnamed files, it is created under a
// temporary name with mode 0600 for the user running the tool, and gets
// its owner, attributes and mode only just before the rename, signals held
// off likewise. Either way the file is closed before it takes the
// launcher's name, since the system refuses to run a file that is open for
// writing (ETXTBSY). A run killed outright (SIGKILL, a crash) may leave such a
// name behind: a complete copy if it struck between link and rename, a
// partial private one in the named fallback; the next relocation in the
// directory by the user who owns it removes it (remove_leftovers).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vostc::toolkit {

class StagedFile {
 public:
  // Creates the new, empty file in the directory open at `dir_fd`,
  // unnamed when `unnamed` and the system allows it. Throws ToolError
  // naming `dir_name`.
  StagedFile(int dir_fd, const std::string& dir_name, bool unnamed);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  int fd() const { return fd_; }
  bool unnamed() const { return unnamed_; }
  // The temporary name while the file has one, else empty.
  const std::string& name() const { return name_; }

  // Gives the written file its final attributes with `finish`, syncs it
  // (unless `sync` is false: the caller then syncs the file system once
  // for many files) and renames it over `target` in the directory, then
  // syncs that. Returns false, having changed nothing, when an unnamed
  // file cannot be linked into the directory here: stage a named one
  // instead. Throws ToolError on any other failure, the temporary name
  // removed.
  bool replace(const std::string& target, const std::function<void(int)>& finish,
               bool sync = true);

 private:
  void rename_over(const std::string& target);
  void close_for_writing();
  void discard_name();

  int dir_fd_;
  int fd_ = -1;
  bool unnamed_ = false;
  std::string name_;
};

// Puts `bytes` at `target` in the directory open (and locked) at `dir_fd`
// through a StagedFile, unnamed where the system can link one in and named
// elsewhere; `finish` gives it its attributes. Throws ToolError, `target`
// then left as it was. With `sync` false the file is complete and closed
// before it takes its name but not yet on disk: the caller must call
// sync_file_system (toolkit/system_host.h) before it reports success.
void write_staged(int dir_fd, const std::string& dir_name,
                  const std::string& target, std::string_view bytes,
                  const std::function<void(int)>& finish, bool sync = true);

// Removes from the directory open at `dir_fd` the regular files whose
// names only a relocation of `launcher` or any other launcher there gives
// (is_leftover_name) and that belong to the user running the tool: a file
// of such a name that is another user's is theirs to remove, the more so
// in a sticky directory. Call it only while holding the directory's lock
// (DirectoryLock), so that no running relocation still owns one.
void remove_leftovers(int dir_fd, std::string_view launcher);

// remove_leftovers for every launcher of the directory at once
// (is_any_leftover_name), under the same lock.
void remove_any_leftovers(int dir_fd);

// The regular files of the directory whose names `left` picks, removed.
void remove_leftovers_where(int dir_fd,
                            const std::function<bool(std::string_view)>& left);

}  // namespace vostc::toolkit
