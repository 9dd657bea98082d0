// Windows has no set-user-ID execution: a process runs with the rights of
// whoever started it.
#include "launcher/secure.h"

namespace vostc {

bool process_is_secure() { return false; }

}  // namespace vostc
