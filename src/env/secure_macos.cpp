/*
 * Reports whether the process runs set-user-ID or set-group-ID, by asking issetugid.
 */
#include <unistd.h>

#include "env/env_map.h"

namespace vostc {

bool process_is_secure() { return issetugid() != 0; }

}  // namespace vostc
