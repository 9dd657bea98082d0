// What Linux and macOS give the launcher alike: anonymous memory from
// mmap, and the name "Unix".
#include <sys/mman.h>

#include "base/platform.h"

namespace vostc {

void* map_pages(size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

void unmap_pages(void* p, size_t bytes) { munmap(p, bytes); }

Bytes os_type() { return "Unix"; }

}  // namespace vostc
