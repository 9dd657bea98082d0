// Linux maps a range in writable with MADV_POPULATE_WRITE (since 5.14).
#include <sys/mman.h>
#include <unistd.h>

#include <stdint.h>

#include "env/prefault.h"

namespace vostc {

void prefault(const void* p, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  const uintptr_t end =
      (reinterpret_cast<uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace vostc
