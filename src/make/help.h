// The help of vostc-make and the text of the manifest's manual page, both
// listing the rows from the manifest's vocabulary table (manifest/row.h)
// and stating its rules from the same constants that enforce them.
#pragma once

#include <string>

namespace vostc::make {

// What vostc-make --help prints.
std::string help_text();

// The manifest file's format, in the help's layout (toolkit/help_page.h),
// for the manual page vostc-manifest(5).
std::string manifest_help_text();

}  // namespace vostc::make
