#include "relocate/command.h"

#include <cstdio>

#include "relocate/launcher_file.h"
#include "relocate/options.h"
#include "relocate/tool_error.h"

namespace vostc::relocate {

namespace {

void print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

std::string slots_text(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " slot" : " slots");
}

std::string relocate(const Options& options) {
  LauncherFile file = read_launcher_file(options.launcher);
  RelocationPlan plan;
  try {
    plan = plan_relocation(file.bytes, {options.store, options.from});
  } catch (const ToolError& error) {
    throw ToolError(error.status(), options.launcher + ": " + error.what());
  }
  if (options.dry_run) return dry_run_report(options.launcher, plan);
  const std::string summary = options.launcher + ": " +
                              slots_text(plan.offsets.size());
  // Rewriting the slots with their own text would only touch the file's
  // times and inode, so a launcher already at STORE is left alone.
  if (!plan.changes())
    return summary + " already hold " + options.store + "; nothing written\n";
  replace_launcher_file(file, plan.bytes);
  if (options.from)
    return summary + " relocated from " + *options.from + " to " +
           options.store + "\n";
  return summary + " relocated to " + options.store + "\n";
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
    Options options = parse_options(args);
    if (options.help) {
      print(stdout, help_text());
      return 0;
    }
    print(stdout, relocate(options));
    return 0;
  } catch (const ToolError& error) {
    print(stderr, std::string("vostc-relocate: ") + error.what() + "\n");
    return error.status();
  }
}

}  // namespace vostc::relocate
