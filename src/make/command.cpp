#include "make/command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "make/batch.h"
#include "make/blank_launcher.h"
#include "make/default_launcher.h"
#include "make/files.h"
#include "make/help.h"
#include "make/operations.h"
#include "make/options.h"
#include "toolkit/main_guard.h"
#include "toolkit/option_syntax.h"
#include "toolkit/tool_error.h"

namespace vostc::make {

using namespace toolkit;

namespace {

// Whether every line said on standard error reached it: a warning that
// is lost fails the run, though the launcher is made.
bool all_said = true;

void report(const std::string& line) {
  if (!emit(stderr, "vostc-make: " + line + "\n")) all_said = false;
}

// One line per installed target: "NAME FILE", the host's marked.
std::string targets_text() {
  std::string text;
  for (const InstalledTarget& target : installed_targets())
    text += target.name + " " + target.launcher +
            (target.name == host_target() ? " (default)\n" : "\n");
  return text;
}

void make_launcher(const Options& options) {
  const std::string manifest_text =
      options.manifest ? read_whole_file(*options.manifest, kMaxManifest) : std::string();
  BlankLauncher blank = read_blank_launcher(options.launcher, options.target);
  std::vector<std::string> warnings;
  std::vector<region::OwnedOperation> ops =
      launcher_operations(options, manifest_text, warnings, blank.windows);
  std::string bytes = blank.bytes;
  put_manifest(bytes, blank, ops);
  write_executable(options.output, bytes, {options.wait, report});
  // Only once the launcher is made: a run that fails says one line.
  for (const std::string& warning : warnings) report(warning);
}

}  // namespace

// Memory running out is the main guard's to report.
int run_make(const std::vector<std::string_view>& args) {
  std::string text;  // the help, the version or the targets
  try {
    Options options = parse_options(args);
    if (options.help) {
      text = help_text();
    } else if (options.version) {
      text = toolkit::version_text("vostc-make");
    } else if (options.list_targets) {
      text = targets_text();
    } else {
      if (options.directory)
        make_batch(options, report);
      else
        make_launcher(options);
      return all_said ? 0 : kFailed;
    }
  } catch (const ToolError& error) {
    emit(stderr, std::string("vostc-make: ") + error.what() + "\n");
    return error.status();
  }
  return toolkit::print("vostc-make", text) ? 0 : kFailed;
}

}  // namespace vostc::make
