/*
 * Finds the base launchers that vostc-make copies, under two roots worked out from vostc-make's
 * own path. target_roots gives the roots in the order they are searched. installed_targets lists
 * each subdirectory of a root that holds a vostc-base file, keeping only the first root's entry
 * for each name, and sorts the list by name. base_launcher checks the target name, then returns
 * the first root's launcher for it. When none is found, it throws an error that names both places
 * it looked and every installed target.
 */
#include "make/default_launcher.h"

#include "system_calls.h"

#include <algorithm>

#include "toolkit/path_split.h"
#include "toolkit/system_host.h"
#include "toolkit/tool_error.h"
#include "toolkit/unique_fd.h"

namespace vostc::make {

using namespace toolkit;

namespace {

// Tried in this order, so a directory holding both files yields the one without ".exe".
constexpr std::string_view kFileNames[] = {"vostc-base", "vostc-base.exe"};

// The directory part of `path`, without its last slash: "/a/b" => "/a",
// "/a" => "".
std::string_view parent(std::string_view path) {
  const std::size_t slash = toolkit::last_separator(path);
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// own_path gives "" when the system cannot say where this program is; with no anchor for the
// roots, the only way on is an explicit --launcher.
std::vector<std::string> roots() {
  const std::string own = own_path();
  if (own.empty())
    throw ToolError(kFailed, "cannot tell where vostc-make is installed, nor so "
                              "the launcher it copies; give --launcher FILE");
  return target_roots(own);
}

// The base launcher in the directory `dir`, or "" when it has none.
std::string launcher_in(const std::string& dir) {
  for (std::string_view name : kFileNames) {
    const std::string file = dir + dir_sep_char(toolkit::kToolHost) + std::string(name);
    struct stat st;
    // fstatat follows links, and any entry it can stat counts as found, whatever its type; a name
    // that cannot be stat'ed is passed over, not reported.
    if (::fstatat(AT_FDCWD, file.c_str(), &st, 0) == 0) return file;
  }
  return "";
}

std::string names_of(const std::vector<InstalledTarget>& targets) {
  std::string names;
  for (const InstalledTarget& t : targets) names += (names.empty() ? "" : ", ") + t.name;
  return names.empty() ? "none" : names;
}

}  // namespace

std::vector<std::string> target_roots(std::string_view own) {
  const std::string_view dir = parent(own);
  // Both roots share this tail: one is built from the grandparent directory, one from the parent.
  // For own "/vostc-make", dir is "" and so is its parent, so both roots come out as
  // "/libexec/vostc".
  const std::string tail = kToolHost == HostKind::Windows ? "\\libexec\\vostc" : "/libexec/vostc";
  return {std::string(parent(dir)) + tail, std::string(dir) + tail};
}

std::string_view host_target() { return VOSTC_HOST_TARGET; }

std::vector<InstalledTarget> installed_targets() {
  std::vector<InstalledTarget> found;
  for (const std::string& root : roots()) {
    // A root that is not there, or not readable, holds no target.
    const UniqueFd dir(::openat(AT_FDCWD, root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    // A root that cannot be opened or listed is skipped quietly, so a missing build-tree root does
    // not hide the installed one.
    if (dir.get() < 0 || !directory_names(dir.get(), names)) continue;
    for (const std::string& name : names) {
      const std::string launcher = launcher_in(root + dir_sep_char(kToolHost) + name);
      // Roots are scanned in order and a name already found is skipped, so the first root's
      // launcher wins for a target present in both.
      if (launcher.empty() ||
          std::any_of(found.begin(), found.end(),
                      [&](const InstalledTarget& t) { return t.name == name; }))
        continue;
      found.push_back({name, launcher});
    }
  }
  // Sorting by name drops the scan order, so the list and names_of come out the same however the
  // directories list their entries.
  std::sort(found.begin(), found.end(),
            [](const InstalledTarget& a, const InstalledTarget& b) { return a.name < b.name; });
  return found;
}

std::string base_launcher(const std::optional<std::string>& target) {
  const std::string name = target ? *target : std::string(host_target());
  // A name is one directory's, never a way out of the roots.
  if (name.empty() || name == "." || name == ".." ||
      toolkit::last_separator(name) != std::string::npos)
    throw ToolError(kBadUsage, "--for: \"" + name + "\" is not a target (see "
                               "vostc-make --list-targets)");
  // target_roots always returns two roots, which the error below depends on when it names
  // places[0] and places[1].
  const std::vector<std::string> places = roots();
  const char sep = dir_sep_char(toolkit::kToolHost);
  for (const std::string& root : places) {
    const std::string launcher = launcher_in(root + sep + name);
    if (!launcher.empty()) return launcher;
  }
  // The error scans the roots again to list what is installed, so the message shows the other
  // names that would work.
  throw ToolError(kFailed, "no base launcher for " + name + " in " + places[0] +
                                sep + name + " nor " + places[1] + sep + name +
                                " (installed: " + names_of(installed_targets()) +
                                "); give --for TARGET or --launcher FILE");
}

}  // namespace vostc::make
