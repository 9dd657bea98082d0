// Temporary directory trees for tests, with the launcher and a probe
// program laid out the way an installer would.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vostc::testing {

// The directory temporary trees go in: $TMPDIR where it is set, else /tmp.
std::string temp_parent();

// A fresh directory under temp_parent(), removed with everything in it
// (permissions restored first) when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

inline constexpr const char* kTargetRel = "3/i/vost-ecbbc26e/bin/vostc.exe";

// Copies `from` to `to` (creating the parent directories) with mode 0755.
void copy_executable(const std::string& from, const std::string& to);

// Lays out root/bin/vostc (the built launcher) and, when `with_target`,
// root/3/i/vost-ecbbc26e/bin/vostc.exe (the probe). Returns the launcher's
// path.
std::string install_tree(const std::string& root, bool with_target = true);

std::string read_file(const std::string& path);

// Whether the file at `path` holds exactly `bytes`: compared a block at a
// time, without a copy of the file in memory, for tests that check many
// large files many times.
bool file_holds(const std::string& path, const std::string& bytes);

// The names in `dir`, sorted.
std::vector<std::string> entries(const std::string& dir);

// The permission bits of `path` (set-ID and sticky bits included); 0 when
// it cannot be read.
mode_t mode_of(const std::string& path);
void write_file(const std::string& path, const std::string& bytes, int mode = 0644);

}  // namespace vostc::testing
