#include "make/command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "make/batch.h"
#include "make/blank_launcher.h"
#include "make/files.h"
#include "make/make_error.h"
#include "make/operations.h"
#include "make/options.h"
#include "toolkit/option_syntax.h"

namespace vostc::make {

namespace {

// Whether all of `text` reached the stream's file; errno says why not.
bool emit(std::FILE* stream, std::string_view text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size())
    return false;
  return std::fflush(stream) == 0;
}

// Whether every line said on standard error reached it: a warning that
// is lost fails the run, though the launcher is made.
bool all_said = true;

void report(const std::string& line) {
  if (!emit(stderr, "vostc-make: " + line + "\n")) all_said = false;
}

void make_launcher(const Options& options) {
  const std::string manifest_text =
      options.manifest ? read_whole_file(*options.manifest, kMaxManifest) : std::string();
  std::vector<std::string> warnings;
  BlankLauncher blank = read_blank_launcher(options.launcher);
  std::vector<region::OwnedOperation> ops =
      launcher_operations(options, manifest_text, warnings, blank.windows);
  std::string bytes = blank.bytes;
  put_manifest(bytes, blank, ops);
  write_executable(options.output, bytes, {options.wait, report});
  // Only once the launcher is made: a run that fails says one line.
  for (const std::string& warning : warnings) report(warning);
}

int run(const std::vector<std::string_view>& args) {
  std::string text;  // the help or the version
  try {
    Options options = parse_options(args);
    if (!options.help && !options.version) {
      if (options.directory)
        make_batch(options, report);
      else
        make_launcher(options);
      return all_said ? 0 : kRefused;
    }
    text = options.help ? std::string(help_text())
                        : toolkit::version_text("vostc-make");
  } catch (const MakeError& error) {
    emit(stderr, std::string("vostc-make: ") + error.what() + "\n");
    return error.status();
  }
  // A script that reads no help must not take the silence for success.
  if (!emit(stdout, text)) {
    const int error = errno;
    emit(stderr, std::string("vostc-make: cannot write to standard output: ") +
                     std::strerror(error) + "\n");
    return kRefused;
  }
  return 0;
}

}  // namespace

// Memory running out is the main guard's to report.
int run_make(const std::vector<std::string_view>& args) { return run(args); }

}  // namespace vostc::make
