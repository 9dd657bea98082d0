// Where the running vostc-make is, as the system records it: one small
// unit per platform, chosen by the build.
#pragma once

#include <string>

namespace vostc::make {

// The absolute path of the running executable with every symbolic link
// followed, or empty when the system cannot say.
std::string own_path();

}  // namespace vostc::make
