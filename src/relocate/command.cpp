#include "relocate/command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "relocate/elf_layout.h"
#include "relocate/launcher_file.h"
#include "relocate/options.h"
#include "relocate/tool_error.h"

namespace vostc::relocate {

namespace {

// Whether all of `text` reached the stream's file; errno says why not.
bool emit(std::FILE* stream, std::string_view text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size())
    return false;
  return std::fflush(stream) == 0;
}

std::string slots_text(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " slot" : " slots");
}

std::string relocate(const Options& options) {
  LauncherFile file = LauncherFile::open(options.launcher, !options.dry_run);
  RelocationPlan plan;
  try {
    plan = plan_relocation(file.bytes(), {options.store, options.from});
  } catch (const ToolError& error) {
    throw ToolError(error.status(), options.launcher + ": " + error.what());
  }
  // Relocating a launcher cut short would leave it as broken as it was,
  // and tell the installer it is ready.
  if (auto fault = elf_layout_fault(file.bytes()))
    throw ToolError(kFailed, options.launcher + ": cut short or damaged: " + *fault);
  if (options.dry_run) return dry_run_report(options.launcher, plan);
  const std::string summary = options.launcher + ": " +
                              slots_text(plan.offsets.size());
  // Rewriting the slots with their own text would only touch the file's
  // times and inode, so a launcher already at STORE is left alone.
  if (!plan.changes())
    return summary + " already hold " + options.store + "; nothing written\n";
  file.replace(plan.bytes);
  if (options.from)
    return summary + " relocated from " + *options.from + " to " +
           options.store + "\n";
  return summary + " relocated to " + options.store + "\n";
}

int run(const std::vector<std::string_view>& args) {
  std::string report;
  try {
    Options options = parse_options(args);
    report = options.help ? std::string(help_text()) : relocate(options);
  } catch (const ToolError& error) {
    emit(stderr, std::string("vostc-relocate: ") + error.what() + "\n");
    return error.status();
  }
  // A script that reads no report must not take the silence for success.
  if (!emit(stdout, report)) {
    const int error = errno;
    emit(stderr, std::string("vostc-relocate: cannot write to standard output: ") +
                     std::strerror(error) + "\n");
    return kFailed;
  }
  return 0;
}

}  // namespace

std::string dry_run_report(std::string_view launcher,
                           const RelocationPlan& plan) {
  std::string report = std::string(launcher) + ": " +
                       slots_text(plan.offsets.size()) +
                       "; dry run, nothing written\n";
  for (std::size_t offset : plan.offsets)
    report += "offset " + std::to_string(offset) + ": \"" + plan.current_text +
              "\" -> \"" + plan.new_text + "\"\n";
  return report;
}

int run_command(const std::vector<std::string_view>& args) {
  try {
    return run(args);
  } catch (const std::bad_alloc&) {
    // Nothing here may allocate: the message is a literal.
    emit(stderr, "vostc-relocate: out of memory\n");
    return kFailed;
  }
}

}  // namespace vostc::relocate
