/*
 * Uses issetugid to tell whether set-user-ID or set-group-ID privileges apply.
 */
#include <unistd.h>

#include "launcher/secure.h"

namespace vostc {

bool process_is_secure() { return issetugid() != 0; }

}  // namespace vostc
