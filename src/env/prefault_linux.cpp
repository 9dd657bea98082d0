// Linux maps a range in writable with MADV_POPULATE_WRITE (since 5.14).
#include <sys/auxv.h>
#include <sys/mman.h>

#include <stdint.h>

#include "env/prefault.h"

// The C library's headers may predate the call (musl's do); the kernel's
// number is the same on every architecture.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace vostc {

void prefault(const void* p, size_t bytes) {
  const uintptr_t page = static_cast<uintptr_t>(getauxval(AT_PAGESZ));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  const uintptr_t end =
      (reinterpret_cast<uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace vostc
