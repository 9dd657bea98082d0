// The placeholder a launcher is built with, which a relocation replaces:
// 86 '_' bytes, written out here rather than taken from the code under
// test.
#pragma once

#include <string>

namespace vostc {

inline const std::string P(86, '_');

}  // namespace vostc
