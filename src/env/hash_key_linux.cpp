// The kernel hands every process 16 random bytes in its auxiliary vector,
// so keying the hash costs no system call.
#include <sys/auxv.h>

#include <string.h>

#include "env/hash_key.h"

namespace vostc {

HashKey process_hash_key() {
  HashKey key{0x0123456789abcdefull, 0xfedcba9876543210ull};
  if (const void* random = reinterpret_cast<const void*>(getauxval(AT_RANDOM)))
    memcpy(&key, random, sizeof key);
  return key;
}

}  // namespace vostc
