#include "relocate/command.h"

#include "system_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <variant>

#include "region/codec.h"
#include "relocate/launcher_dir.h"
#include "relocate/launcher_file.h"
#include "relocate/manifest_text.h"
#include "relocate/options.h"
#include "relocate/quoted_bytes.h"
#include "relocate/slots.h"
#include "relocate/tree_check.h"
#include "relocate/windows_store.h"
#include "relocate/xattr.h"
#include "toolkit/directory_lock.h"
#include "toolkit/option_syntax.h"
#include "toolkit/launcher_layout.h"
#include "toolkit/main_guard.h"
#include "toolkit/quiet_open.h"
#include "toolkit/tool_error.h"
#include "toolkit/unique_fd.h"

namespace vostc::relocate {

using namespace toolkit;

namespace {

std::string slots_text(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " slot" : " slots");
}

ToolError about(const std::string& launcher, const std::exception& error) {
  return ToolError(kFailed, launcher + ": " + error.what());
}

// Says on standard error what a run waits for, before it waits.
void say_waiting(const std::string& what) {
  emit(stderr, "vostc-relocate: " + what + "\n");
}

// Relocates the launcher `file` holds, replacing it (synced only when
// `sync`) where anything changes, which `wrote` is then set to say; returns
// its report line.
std::string relocate_file(LauncherFile& file, const Options& options, bool sync,
                          bool& wrote, std::string& scratch) {
  const std::string& launcher = file.name();
  const region::Region current = toolkit::launcher_region(file.bytes(), file.name());
  RelocationPlan plan;
  try {
    plan = plan_relocation(current, {options.store, options.from});
  } catch (const ToolError& error) {
    throw about(launcher, error);
  }
  // A Windows launcher takes a Windows store, and only it.
  if (auto fault = store_kind_fault(options.store, toolkit::is_pe(file.bytes())))
    throw ToolError(kFailed, launcher + ": " + *fault);
  // Rewriting a launcher with no slot would change nothing but its inode,
  // and "0 slots relocated" would read as if it now used STORE.
  if (plan.slots.empty())
    return launcher + ": no slot; its manifest names no @STORE@, nothing written\n";
  // A macOS launcher whose signature the write would leave stale is
  // refused before a dry run too, which would otherwise promise a write.
  if (auto fault = toolkit::launcher_write_fault(file.bytes(), current))
    throw ToolError(kFailed, launcher + ": " + *fault);
  if (options.dry_run) return dry_run_report(launcher, options.store, plan);
  const std::string summary = launcher + ": " + slots_text(plan.slots.size());
  // Rewriting the slots with their own text would only touch the file's
  // times and inode, so a launcher already at STORE is left alone.
  if (!plan.changes)
    return summary + (plan.slots.size() == 1 ? " already holds " : " already hold ") +
           options.store + "; nothing written\n";
  std::string& bytes = scratch;
  bytes.assign(file.bytes());
  try {
    toolkit::write_launcher_region(bytes, plan.region);
  } catch (const region::RegionError& error) {
    throw about(launcher, error);
  }
  file.replace(bytes, sync);
  wrote = true;
  if (plan.old_store.empty())
    return summary + " relocated to " + options.store + "\n";
  return summary + " relocated from " + plan.old_store + " to " +
         options.store + "\n";
}

std::string relocate(const std::string& launcher, const Options& options) {
  bool wrote = false;
  std::string scratch;
  const LockWait wait{options.wait, say_waiting};
  LauncherFile file = LauncherFile::open(launcher, options.dry_run ? nullptr : &wait);
  return relocate_file(file, options, true, wrote, scratch);
}

std::string show(const std::string& launcher) {
  LauncherFile file = LauncherFile::open(launcher);
  const region::Region region = toolkit::launcher_region(file.bytes(), file.name());
  try {
    return manifest_text(region, map_slots(region),
                         toolkit::is_pe(file.bytes()) ? HostKind::Windows
                                                      : HostKind::Posix);
  } catch (const ToolError& error) {
    throw about(launcher, error);
  }
}

// What makes a run of the launcher file at `path` privileged, as far as
// it can be looked at; empty for nothing.
std::string privilege(const std::string& path) {
  struct stat st;
  struct statvfs fs;
  if (::fstatat(AT_FDCWD, path.c_str(), &st, 0) != 0) return "";
  const bool nosuid =
      ::statvfs(path.c_str(), &fs) == 0 && (fs.f_flag & ST_NOSUID) != 0;
  std::string caps;
  const UniqueFd fd(open_quietly(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK));
  const bool capabilities =
      fd.get() >= 0 && get_xattr(fd.get(), "security.capability", caps);
  return privilege_of(st.st_mode, nosuid, capabilities);
}

// The lines of --check for one launcher, read as --show reads it: no lock,
// nothing opened for writing.
std::vector<CheckLine> check(const std::string& launcher) {
  LauncherFile file = LauncherFile::open(launcher);
  const region::Region region = toolkit::launcher_region(file.bytes(), file.name());
  try {
    // The launcher finds its fallback from its file, every link followed.
    return check_launcher(launcher, file.path(), region,
                          toolkit::is_pe(file.bytes()), privilege(file.path()),
                          kToolHost);
  } catch (const ToolError& error) {
    throw about(launcher, error);
  }
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::fstatat(AT_FDCWD, path.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

class Reporter {
 public:
  // Prints a report line; false when standard output cannot take it, said
  // on standard error.
  bool report(std::string_view text) { return print("vostc-relocate", text); }
  void refuse(const ToolError& error) {
    emit(stderr, std::string("vostc-relocate: ") + error.what() + "\n");
    status_ = std::max(status_, static_cast<int>(error.status()));
  }
  int status() const { return status_; }

 private:
  int status_ = 0;
};

// The launchers an operand stands for: itself, or those directly in the
// directory it names; none, said as a refusal, for a directory with none.
std::vector<std::string> operand_launchers(const std::string& operand,
                                           Reporter& out,
                                           std::string_view none) {
  if (!is_directory(operand)) return {operand};
  std::vector<std::string> launchers;
  try {
    launchers = launchers_in(operand);
  } catch (const ToolError& error) {
    out.refuse(error);
    return {};
  }
  // An installer that names the wrong directory must not be told that
  // its launchers are relocated, or sound.
  if (launchers.empty())
    out.refuse(ToolError(kFailed, operand + ": no launcher in it" + std::string(none)));
  return launchers;
}

// Relocates the launchers of the directory `operand` under one lock,
// syncing the file system once for all of them before any is reported
// relocated; each refusal touches only its launcher, as for one. False
// when the report cannot be written.
bool relocate_directory(const std::string& operand, const Options& options,
                        Reporter& out) {
  const std::vector<std::string> launchers =
      operand_launchers(operand, out, "; nothing written");
  if (launchers.empty()) return true;
  std::optional<LockedDirectory> dir;
  try {
    dir.emplace(operand, LockWait{options.wait, say_waiting});
  } catch (const ToolError& error) {
    out.refuse(error);
    return true;
  }
  // In the order of the launchers: a report line, or a refusal.
  std::vector<std::variant<std::string, ToolError>> results;
  bool wrote = false;
  // The memory of one launcher's old and new bytes serves the next: a
  // thousand launchers then cost no more allocations than one.
  std::string buffer, scratch;
  for (const std::string& launcher : launchers) {
    try {
      LauncherFile file = LauncherFile::open_in(*dir, launcher, std::move(buffer));
      results.emplace_back(relocate_file(file, options, false, wrote, scratch));
      buffer = file.take_bytes();
    } catch (const ToolError& error) {
      results.emplace_back(error);
    }
  }
  std::optional<ToolError> unsynced;
  if (wrote) {
    try {
      dir->sync();
    } catch (const ToolError& error) {
      unsynced = error;
    }
  }
  for (const auto& result : results) {
    if (const ToolError* error = std::get_if<ToolError>(&result)) {
      out.refuse(*error);
    } else if (!out.report(std::get<std::string>(result))) {
      return false;
    }
  }
  if (unsynced) out.refuse(*unsynced);
  return true;
}

int run_check(const Options& options, Reporter& out) {
  std::size_t checked = 0, problems = 0, notes = 0;
  for (const std::string& operand : options.launchers) {
    for (const std::string& launcher : operand_launchers(operand, out, "")) {
      std::vector<CheckLine> lines;
      try {
        lines = check(launcher);
      } catch (const ToolError& error) {
        out.refuse(error);
        continue;
      }
      ++checked;
      std::string text;
      for (const CheckLine& line : lines) {
        ++(line.problem || options.strict ? problems : notes);
        text += line.text + "\n";
      }
      if (!out.report(text)) return kFailed;
    }
  }
  if (problems > 0) return kFailed;
  if (out.status() != 0) return out.status();
  std::string summary = std::to_string(checked) +
                        (checked == 1 ? " launcher" : " launchers") +
                        " checked, no problem found";
  if (notes > 0)
    summary += " (" + std::to_string(notes) + (notes == 1 ? " note" : " notes") + ")";
  return out.report(summary + "\n") ? 0 : kFailed;
}

}  // namespace

// Memory running out is the main guard's to report.
int run_command(const std::vector<std::string_view>& args) {
  Reporter out;
  Options options;
  try {
    options = parse_options(args);
    if (options.help || options.version || options.show)
      return out.report(options.help      ? std::string(help_text())
                        : options.version ? version_text("vostc-relocate")
                                          : show(options.launchers[0]))
                 ? 0
                 : kFailed;
  } catch (const ToolError& error) {
    out.refuse(error);
    return out.status();
  }
  if (options.check) return run_check(options, out);
  for (const std::string& operand : options.launchers) {
    if (!options.dry_run && is_directory(operand)) {
      if (!relocate_directory(operand, options, out)) return kFailed;
      continue;
    }
    for (const std::string& launcher :
         operand_launchers(operand, out, "; nothing written")) {
      std::string line;
      try {
        line = relocate(launcher, options);
      } catch (const ToolError& error) {
        out.refuse(error);
        continue;
      }
      // A script that reads no report must not take the silence for
      // success, nor go on relocating with no word of it.
      if (!out.report(line)) return kFailed;
    }
  }
  return out.status();
}

std::string dry_run_report(std::string_view launcher, std::string_view store,
                           const RelocationPlan& plan) {
  std::string report = std::string(launcher) + ": " +
                       slots_text(plan.slots.size()) +
                       "; dry run, nothing written\n";
  const std::string new_text = quoted_bytes(store);
  for (const SlotChange& slot : plan.slots)
    report += slot.where + ": " + quoted_bytes(slot.old_text) + " -> " + new_text + "\n";
  return report;
}

}  // namespace vostc::relocate
