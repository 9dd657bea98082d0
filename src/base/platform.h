// Memory straight from the system, in whole pages, for the arena's blocks.
#pragma once

#include <stddef.h>

namespace vostc {

// `bytes` (a multiple of the page size) of zeroed, writable memory, or null.
void* map_pages(size_t bytes);

// Gives back what map_pages returned, with the same size.
void unmap_pages(void* p, size_t bytes);

}  // namespace vostc
