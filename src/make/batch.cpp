#include "make/batch.h"

#include "system_calls.h"


#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "make/blank_launcher.h"
#include "make/files.h"
#include "make/operations.h"
#include "manifest/manifest_file.h"
#include "manifest/row.h"
#include "toolkit/capped_read.h"
#include "toolkit/directory_lock.h"
#include "toolkit/path_split.h"
#include "toolkit/quiet_open.h"
#include "toolkit/staged_file.h"
#include "toolkit/tool_error.h"
#include "toolkit/unique_fd.h"

namespace vostc::make {

using namespace toolkit;

namespace {

constexpr std::string_view kSuffix = ".manifest";

struct Planned {
  std::string path;  // of its manifest
  std::string name;
  std::vector<region::OwnedOperation> ops;
};

// The name and operations of one manifest of the batch, checked as -o
// would check them, the region's room included.
Planned plan(const Options& options, const std::string& path,
             const BlankLauncher& blank, std::string& scratch,
             std::vector<std::string>& warnings) {
  const std::string text = read_whole_file(path, kMaxManifest);
  std::string name_row;
  try {
    name_row = manifest::parse_manifest(text).name;
  } catch (const manifest::ManifestError&) {
    // launcher_operations reports it with its line.
  }
  Planned planned{path, batch_name(path, name_row, blank.windows), {}};
  if (name_row.empty()) {
    try {
      manifest::check_name_word(batch_name(path, "", false));
    } catch (const manifest::RowError& error) {
      throw ToolError(kFailed, path + ": the file name gives the launcher no name (" +
                                    error.what() + "); give it a name row");
    }
  }
  Options one;
  one.manifest = path;
  one.output = *options.directory + "/" + planned.name;
  one.strict = options.strict;
  one.directory = options.directory;
  planned.ops = launcher_operations(one, text, warnings, blank.windows);
  try {
    put_manifest(scratch, blank, planned.ops);
  } catch (const ToolError& error) {
    throw ToolError(kFailed, path + ": " + error.what());
  }
  return planned;
}

// Why DIR cannot take the launcher `planned` as a batch writes it, or
// nothing: a name longer than DIR takes, a directory there, or (unless
// `force`) anything there but a launcher, which it would replace.
std::optional<std::string> name_fault(int dir_fd, const std::string& dir,
                                      const std::string& name, bool force) {
  const std::string there = dir + "/" + name;
  const long name_max = ::fpathconf(dir_fd, _PC_NAME_MAX);
  const auto too_long = [&] {
    return std::to_string(name.size()) + " bytes long, where " + dir +
           " takes names of at most " + std::to_string(name_max) + " bytes";
  };
  if (name_max > 0 && name.size() > static_cast<std::size_t>(name_max))
    return too_long();
  struct stat st;
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return "and " + there + " cannot be looked at: " + std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return "and " + there + " is a directory";
  if (force) return std::nullopt;
  const std::string replace = "; give --force to replace it";
  if (S_ISLNK(st.st_mode)) return "and " + there + " is a symbolic link" + replace;
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxLauncher)
    return "and " + there + " is not a launcher" + replace;
  const toolkit::UniqueFd fd(
      toolkit::open_quietly(dir_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW));
  std::optional<std::string> bytes;
  try {
    if (fd.get() < 0) throw toolkit::ToolError(kFailed, std::strerror(errno));
    bytes = toolkit::read_capped(fd.get(), kMaxLauncher,
                                 static_cast<std::size_t>(st.st_size));
  } catch (const toolkit::ToolError& error) {
    return "and " + there + " cannot be read to tell whether it is a launcher (" +
           error.what() + ")" + replace;
  }
  if (!bytes || !region::holds_magic(*bytes))
    return "and " + there + " is not a launcher" + replace;
  return std::nullopt;
}

// Reports each launcher of `plans` that DIR cannot take; returns how many.
std::size_t check_names(int dir_fd, const Options& options,
                        const std::vector<Planned>& plans,
                        const std::function<void(const std::string&)>& report) {
  std::size_t refused = 0;
  for (const Planned& planned : plans) {
    if (auto fault =
            name_fault(dir_fd, *options.directory, planned.name, options.force)) {
      report(planned.path + ": names the launcher \"" + planned.name + "\", " +
             *fault);
      ++refused;
    }
  }
  return refused;
}

}  // namespace

std::string batch_name(const std::string& path, const std::string& name_row,
                       bool windows) {
  std::string name = name_row;
  if (name.empty()) {
    name = toolkit::split_last(path).second;
    if (name.size() > kSuffix.size() && name.ends_with(kSuffix))
      name.resize(name.size() - kSuffix.size());
  }
  // Windows runs a program by its file name's extension.
  if (windows && !name.ends_with(".exe")) name += ".exe";
  return name;
}

void make_batch(const Options& options,
                const std::function<void(const std::string&)>& report) {
  const std::string& dir = *options.directory;
  const BlankLauncher blank = read_blank_launcher(options.launcher, options.target);
  std::string scratch = blank.bytes;

  std::vector<Planned> plans;
  std::map<std::string, std::string> taken;  // launcher name => its manifest
  std::size_t refused = 0;
  std::vector<std::string> warnings;
  for (const std::string& path : options.manifests) {
    try {
      Planned planned = plan(options, path, blank, scratch, warnings);
      auto [it, fresh] = taken.emplace(planned.name, path);
      if (!fresh)
        throw ToolError(kFailed, path + ": names the launcher \"" + planned.name +
                                      "\", as " + it->second + " does");
      plans.push_back(std::move(planned));
    } catch (const ToolError& error) {
      report(error.what());
      ++refused;
    }
  }
  const auto refusal = [&] {
    return ToolError(kFailed, std::to_string(refused) + " of " +
                                   std::to_string(options.manifests.size()) +
                                   " manifests refused; nothing written");
  };

  toolkit::UniqueFd dir_fd(::openat(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() < 0)
    throw ToolError(kFailed, dir + ": cannot write: " + std::strerror(errno));
  // Every name is checked against what DIR holds before anything is
  // written: once here, so that every refusal is said at once, and again
  // under the lock, as another run may have changed DIR meanwhile.
  if (refused != 0) {
    refused += check_names(dir_fd.get(), options, plans, report);
    throw refusal();
  }
  std::optional<toolkit::DirectoryLock> lock;
  try {
    lock.emplace(dir_fd.get(), dir, toolkit::LockWait{options.wait, report});
  } catch (const toolkit::ToolError& error) {
    throw ToolError(kFailed, dir + ": cannot write: " + error.what());
  }
  refused = check_names(dir_fd.get(), options, plans, report);
  if (refused != 0) throw refusal();
  std::string written_to = dir;  // what a failure names
  try {
    toolkit::remove_leftovers(dir_fd.get(), plans.front().name);
    for (const Planned& planned : plans) {
      written_to = dir + "/" + planned.name;
      put_manifest(scratch, blank, planned.ops);
      try {
        toolkit::write_staged(dir_fd.get(), dir, planned.name, scratch,
                              make_executable, false);
      } catch (...) {
        // Those written before stay, so they must be on disk as a single
        // make's would be.
        try {
          toolkit::sync_file_system(dir_fd.get(), dir);
        } catch (const toolkit::ToolError&) {
        }
        throw;
      }
    }
    written_to = dir;
    toolkit::sync_file_system(dir_fd.get(), dir);
  } catch (const toolkit::ToolError& error) {
    throw ToolError(kFailed, written_to + ": cannot write: " + error.what());
  }
  // Only once the launchers are made: a run that fails says why alone.
  for (const std::string& warning : warnings) report(warning);
}

}  // namespace vostc::make
