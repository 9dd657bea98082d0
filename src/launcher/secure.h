// Whether the process runs with privileges its caller does not have, as
// the system tells it: one small unit per platform.
#pragma once

namespace vostc {

// True when the process runs with set-user-ID or set-group-ID privileges.
bool process_is_secure();

}  // namespace vostc
