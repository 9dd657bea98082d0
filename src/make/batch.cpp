#include "make/batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "make/blank_launcher.h"
#include "make/files.h"
#include "make/make_error.h"
#include "make/operations.h"
#include "manifest/manifest_file.h"
#include "manifest/row.h"
#include "toolkit/staged_file.h"
#include "toolkit/unique_fd.h"

namespace vostc::make {

namespace {

constexpr std::string_view kSuffix = ".manifest";

struct Planned {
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
  Planned planned{batch_name(path, name_row), {}};
  if (name_row.empty()) {
    try {
      manifest::check_name_word(planned.name);
    } catch (const manifest::RowError& error) {
      throw MakeError(kRefused, path + ": the file name gives the launcher no name (" +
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
  } catch (const MakeError& error) {
    throw MakeError(kRefused, path + ": " + error.what());
  }
  return planned;
}

}  // namespace

std::string batch_name(const std::string& path, const std::string& name_row) {
  if (!name_row.empty()) return name_row;
  std::string name = path.substr(path.rfind('/') + 1);
  if (name.size() > kSuffix.size() && name.ends_with(kSuffix))
    name.resize(name.size() - kSuffix.size());
  return name;
}

void make_batch(const Options& options,
                const std::function<void(const std::string&)>& report) {
  const std::string& dir = *options.directory;
  const BlankLauncher blank = read_blank_launcher(options.launcher);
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
        throw MakeError(kRefused, path + ": names the launcher \"" + planned.name +
                                      "\", as " + it->second + " does");
      plans.push_back(std::move(planned));
    } catch (const MakeError& error) {
      report(error.what());
      ++refused;
    }
  }
  if (refused != 0)
    throw MakeError(kRefused, std::to_string(refused) + " of " +
                                  std::to_string(options.manifests.size()) +
                                  " manifests refused; nothing written");

  toolkit::UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() < 0)
    throw MakeError(kRefused, dir + ": cannot write: " + std::strerror(errno));
  std::string written_to = dir;  // what a failure names
  try {
    toolkit::lock_directory(dir_fd.get(), dir, plans.front().name);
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
    throw MakeError(kRefused, written_to + ": cannot write: " + error.what());
  }
  // Only once the launchers are made: a run that fails says why alone.
  for (const std::string& warning : warnings) report(warning);
}

}  // namespace vostc::make
