// Linux tells a set-user-ID or set-group-ID process so in its auxiliary
// vector.
#include <sys/auxv.h>

#include "launcher/secure.h"

namespace vostc {

bool process_is_secure() { return getauxval(AT_SECURE) != 0; }

}  // namespace vostc
