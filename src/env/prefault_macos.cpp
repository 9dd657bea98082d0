// macOS has no call that maps anonymous pages in ahead of use; they come
// one fault at a time.
#include "env/prefault.h"

namespace vostc {

void prefault(const void*, size_t) {}

}  // namespace vostc
