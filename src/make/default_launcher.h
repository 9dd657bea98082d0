// The base launchers vostc-make copies when given no --launcher, one per
// target system, found relative to vostc-make's own file, so that an
// installed tree still works wherever it is moved:
//
//   "/usr/bin/vostc-make"       => {"/usr/libexec/vostc", "/usr/bin/libexec/vostc"}
//   "/src/build/test/vostc-make" => {"/src/build/libexec/vostc",
//                                   "/src/build/test/libexec/vostc"}
//
// The first is where `cmake --install` and the package put them; the
// second is where the build tree has them, beside the tools. In either, the
// launcher of TARGET is TARGET/vostc-base, or TARGET/vostc-base.exe for
// Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vostc::make {

// The directories looked in, in order, for vostc-make at `own` (an
// absolute path with its links followed).
std::vector<std::string> target_roots(std::string_view own);

// The target vostc-make was built for, whose launcher it copies by
// default: "linux-x86_64".
std::string_view host_target();

struct InstalledTarget {
  std::string name;      // "windows-x86_64"
  std::string launcher;  // its base launcher's file
};

// Every target with a base launcher in a root, by name, each from the
// first root that has it.
std::vector<InstalledTarget> installed_targets();

// The base launcher of `target` (the host's when none). Throws ToolError:
// bad usage for a name that is no target's, refused, naming the places
// looked at, when none is installed or the system cannot say where
// vostc-make is.
std::string base_launcher(const std::optional<std::string>& target);

}  // namespace vostc::make
