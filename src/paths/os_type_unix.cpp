// Linux and macOS call themselves "Unix".
#include "paths/path_text.h"

namespace vostc {

HostKind native_host() { return host_kind_of("Unix"); }

}  // namespace vostc
