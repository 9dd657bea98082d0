// What Windows hands the launcher, as the rest of the launcher takes it:
// arguments and environment in UTF-8 (see base/utf16.h).
#pragma once

#include <wchar.h>

#include "base/bytes.h"
#include "base/slice.h"

namespace vostc {

// The run of one process from the arguments the C runtime split out of the
// command line: the environment comes from the system as it is.
[[noreturn]] void run_windows(int argc, wchar_t** argv);


}  // namespace vostc
