// Asking for the pages of a large array in one call.
#pragma once

#include <stddef.h>

namespace vostc {

// Maps in the pages under [p, p + bytes) ahead of their first write, where
// the platform can; an array that will be written from end to end then
// costs one call instead of a page fault per page. Failures are ignored:
// the pages then come one fault at a time, as without the call.
void prefault(const void* p, size_t bytes);

}  // namespace vostc
