// What Linux gives the launcher of its own: the hash key and the privilege
// flag from the auxiliary vector, and pages mapped in ahead of use.
#include <sys/auxv.h>
#include <sys/mman.h>

#include <stdint.h>
#include <string.h>

#include "base/platform.h"

// The C library's headers may predate the call (musl's do); the kernel's
// number is the same on every architecture.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace vostc {

// The kernel hands every process 16 random bytes in its auxiliary vector,
// so keying the hash costs no system call.
HashKey process_hash_key() {
  HashKey key{0x0123456789abcdefull, 0xfedcba9876543210ull};
  if (const void* random = reinterpret_cast<const void*>(getauxval(AT_RANDOM)))
    memcpy(&key, random, sizeof key);
  return key;
}

// Linux maps a range in writable with MADV_POPULATE_WRITE (since 5.14).
void prefault(const void* p, size_t bytes) {
  const uintptr_t page = static_cast<uintptr_t>(getauxval(AT_PAGESZ));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  const uintptr_t end =
      (reinterpret_cast<uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

// Linux tells a set-user-ID or set-group-ID process so in its auxiliary
// vector.
bool process_is_secure() { return getauxval(AT_SECURE) != 0; }

}  // namespace vostc
