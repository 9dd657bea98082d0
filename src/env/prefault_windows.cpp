// Windows has no call that maps in committed pages ahead of their first
// write; they come one fault at a time.
#include "env/prefault.h"

namespace vostc {

void prefault(const void*, size_t) {}

}  // namespace vostc
