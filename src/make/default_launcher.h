// The launcher vostc-make copies when given no --launcher, found relative
// to vostc-make's own file, so that an installed tree still works wherever
// it is moved:
//
//   "/usr/bin/vostc-make"           => {"/usr/libexec/vostc/vostc",
//                                       "/usr/bin/vostc"}
//   "/src/build/release/vostc-make" => {"/src/build/libexec/vostc/vostc",
//                                       "/src/build/release/vostc"}
//   "/vostc-make"                   => {"/libexec/vostc/vostc", "/vostc"}
//
// The first is where `cmake --install` and the package put it; the second
// is where the build tree has it, beside the tools.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vostc::make {

// The places looked at, in order, for vostc-make at `own` (an absolute
// path with its links followed).
std::vector<std::string> default_launcher_candidates(std::string_view own);

// The first candidate for the running vostc-make that exists. Throws
// MakeError (refused), naming the places looked at, when none does or the
// system cannot say where vostc-make is.
std::string default_launcher();

}  // namespace vostc::make
