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
#include "toolkit/staged_file.h"
#include "toolkit/tool_error.h"
#include "toolkit/unique_fd.h"

namespace vostc::make {

using namespace toolkit;

namespace {

constexpr std::string_view kSuffix = ".manifest";

// The directory -o writes into: that of its path, or "." for a bare name.
std::string output_dir(const std::string& output) {
  const std::string_view dir = split_last(output).first;
  return dir.empty() ? "." : std::string(dir);
}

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
  // A mistake in the file is said after one in its file name.
  const std::string text = read_whole_file(path, kMaxManifest);
  std::optional<manifest::ManifestFile> file;
  std::optional<ToolError> mistake;
  try {
    file = parse_manifest_file(path, text);
  } catch (const ToolError& error) {
    mistake = error;
  }
  const std::string name_row = file ? file->name : std::string();
  Planned planned{path, batch_name(path, name_row, blank.windows), {}};
  if (name_row.empty()) {
    try {
      manifest::check_name_word(batch_name(path, "", false));
    } catch (const manifest::RowError& error) {
      throw ToolError(kFailed, path + ": the file name gives the launcher no name (" +
                                    error.what() + "); give it a name row");
    }
  }
  if (mistake) throw *mistake;
  Options one;
  one.manifest = path;
  one.output = *options.directory + "/" + planned.name;
  one.strict = options.strict;
  one.directory = options.directory;
  planned.ops = launcher_operations(one, &*file, warnings, blank.windows);
  try {
    put_manifest(scratch, blank, planned.ops);
  } catch (const ToolError& error) {
    throw ToolError(kFailed, path + ": " + error.what());
  }
  return planned;
}

// The launcher -o names, checked as plan checks one of a batch.
Planned plan_output(const Options& options, const BlankLauncher& blank,
                    std::string& scratch, std::vector<std::string>& warnings) {
  std::optional<manifest::ManifestFile> file;
  if (options.manifest) file = read_manifest(*options.manifest);
  Planned planned{options.manifest.value_or(""), std::string(toolkit::split_last(options.output).second),
                  launcher_operations(options, file ? &*file : nullptr, warnings,
                                      blank.windows)};
  put_manifest(scratch, blank, planned.ops);
  const std::string& name = planned.name;
  if (name.empty() || name == "." || name == "..")
    throw ToolError(kFailed, options.output + ": cannot write: not a file name");
  if (is_tools_own_name(name))
    throw ToolError(kFailed, options.output + ": cannot write: \"" + name +
                                  "\" is a name the tools give their own files "
                                  "there; name the launcher otherwise");
  return planned;
}

// Plans every manifest of a batch into `plans`, reporting each one refused
// (a name another has taken among them); returns how many were.
std::size_t plan_batch(const Options& options, const BlankLauncher& blank,
                       std::string& scratch, std::vector<Planned>& plans,
                       std::vector<std::string>& warnings,
                       const std::function<void(const std::string&)>& report) {
  std::map<std::string, std::string> taken;  // launcher name => its manifest
  std::size_t refused = 0;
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
  return refused;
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
  std::string bytes;
  try {
    toolkit::read_file(dir_fd, name, toolkit::kMaxLauncherSize, false, bytes);
  } catch (const toolkit::FileReadError& error) {
    if (error.kind() == toolkit::FileReadError::kCannot)
      return "and " + there + " cannot be read to tell whether it is a launcher (" +
             error.what() + ")" + replace;
    return "and " + there + " is not a launcher" + replace;
  }
  if (!region::holds_magic(bytes))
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

void make_launchers(const Options& options,
                    const std::function<void(const std::string&)>& report) {
  const bool batch = options.directory.has_value();
  const BlankLauncher blank = read_blank_launcher(options.launcher, options.target);
  std::string scratch = blank.bytes;

  std::vector<Planned> plans;
  std::vector<std::string> warnings;
  std::size_t refused = 0;
  if (batch)
    refused = plan_batch(options, blank, scratch, plans, warnings, report);
  else
    plans.push_back(plan_output(options, blank, scratch, warnings));
  const auto refusal = [&] {
    return ToolError(kFailed, std::to_string(refused) + " of " +
                                   std::to_string(options.manifests.size()) +
                                   " manifests refused; nothing written");
  };

  // What a failure to open or lock the directory names: -o's path, or DIR.
  const std::string dir = batch ? *options.directory : output_dir(options.output);
  const std::string& shown = batch ? dir : options.output;
  toolkit::UniqueFd dir_fd(::openat(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() < 0)
    throw ToolError(kFailed, shown + ": cannot write: " + std::strerror(errno));
  // Every name of a batch is checked against what DIR holds before
  // anything is written: once here, so that every refusal is said at
  // once, and again under the lock, as another run may have changed DIR
  // meanwhile.
  if (refused != 0) {
    refused += check_names(dir_fd.get(), options, plans, report);
    throw refusal();
  }
  // Under the lock every run of either tool takes on the directory, so
  // that no relocation of the directory meanwhile takes a new file for a
  // launcher, and what killed runs left is removed.
  std::optional<toolkit::DirectoryLock> lock;
  try {
    lock.emplace(dir_fd.get(), dir, toolkit::LockWait{options.wait, report});
  } catch (const toolkit::ToolError& error) {
    throw ToolError(kFailed, shown + ": cannot write: " + error.what());
  }
  if (batch) {
    refused = check_names(dir_fd.get(), options, plans, report);
    if (refused != 0) throw refusal();
  }
  // A lone launcher syncs itself; many share one sync of the file system.
  const bool sync_each = plans.size() == 1;
  std::string written_to = shown;  // what a failure names
  try {
    toolkit::remove_leftovers(dir_fd.get(), plans.front().name);
    for (const Planned& planned : plans) {
      if (batch) written_to = dir + "/" + planned.name;
      put_manifest(scratch, blank, planned.ops);
      try {
        toolkit::write_staged(dir_fd.get(), dir, planned.name, scratch,
                              make_executable, sync_each);
      } catch (...) {
        // Those written before stay, so they must be on disk as a single
        // make's would be.
        if (!sync_each) {
          try {
            toolkit::sync_file_system(dir_fd.get(), dir);
          } catch (const toolkit::ToolError&) {
          }
        }
        throw;
      }
    }
    written_to = shown;
    if (!sync_each) toolkit::sync_file_system(dir_fd.get(), dir);
  } catch (const toolkit::ToolError& error) {
    throw ToolError(kFailed, written_to + ": cannot write: " + error.what());
  }
  // Only once the launchers are made: a run that fails says why alone.
  for (const std::string& warning : warnings) report(warning);
}

}  // namespace vostc::make
