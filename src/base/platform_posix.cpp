// POSIX systems map anonymous memory with mmap.
#include <sys/mman.h>

#include "base/platform.h"

namespace vostc {

void* map_pages(size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

void unmap_pages(void* p, size_t bytes) { munmap(p, bytes); }

}  // namespace vostc
