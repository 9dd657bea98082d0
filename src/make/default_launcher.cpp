#include "make/default_launcher.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "make/own_path.h"
#include "toolkit/tool_error.h"

namespace vostc::make {

using namespace toolkit;

namespace {

constexpr std::string_view kFileNames[] = {"vostc-base", "vostc-base.exe"};

// The directory part of `path`, without its last slash: "/a/b" => "/a",
// "/a" => "".
std::string_view parent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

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
    const std::string file = dir + "/" + std::string(name);
    if (::access(file.c_str(), F_OK) == 0) return file;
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
  return {std::string(parent(dir)) + "/libexec/vostc", std::string(dir) + "/libexec/vostc"};
}

std::string_view host_target() { return VOSTC_HOST_TARGET; }

std::vector<InstalledTarget> installed_targets() {
  std::vector<InstalledTarget> found;
  for (const std::string& root : roots()) {
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(root, error)) {
      const std::string name = item.path().filename();
      const std::string launcher = launcher_in(item.path());
      if (launcher.empty() ||
          std::any_of(found.begin(), found.end(),
                      [&](const InstalledTarget& t) { return t.name == name; }))
        continue;
      found.push_back({name, launcher});
    }
  }
  std::sort(found.begin(), found.end(),
            [](const InstalledTarget& a, const InstalledTarget& b) { return a.name < b.name; });
  return found;
}

std::string base_launcher(const std::optional<std::string>& target) {
  const std::string name = target ? *target : std::string(host_target());
  // A name is one directory's, never a way out of the roots.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    throw ToolError(kBadUsage, "--for: \"" + name + "\" is not a target (see "
                               "vostc-make --list-targets)");
  const std::vector<std::string> places = roots();
  for (const std::string& root : places) {
    const std::string launcher = launcher_in(root + "/" + name);
    if (!launcher.empty()) return launcher;
  }
  throw ToolError(kFailed, "no base launcher for " + name + " in " + places[0] +
                                "/" + name + " nor " + places[1] + "/" + name +
                                " (installed: " + names_of(installed_targets()) +
                                "); give --for TARGET or --launcher FILE");
}

}  // namespace vostc::make
