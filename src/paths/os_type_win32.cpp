// Windows calls itself "Win32", whichever its word size.
#include "paths/path_text.h"

namespace vostc {

HostKind native_host() { return host_kind_of("Win32"); }

}  // namespace vostc
