// Windows reserves and commits pages in one VirtualAlloc call.
#include <windows.h>

#include "base/platform.h"

namespace vostc {

void* map_pages(size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT,
                      PAGE_READWRITE);
}

void unmap_pages(void* p, size_t) { VirtualFree(p, 0, MEM_RELEASE); }

}  // namespace vostc
