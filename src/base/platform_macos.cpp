// What macOS gives the launcher of its own: the hash key from its random
// generator, and the privilege flag from issetugid.
#include <stdlib.h>
#include <unistd.h>

#include "base/platform.h"

namespace vostc {

HashKey process_hash_key() {
  HashKey key;
  arc4random_buf(&key, sizeof key);
  return key;
}

// macOS has no call that maps anonymous pages in ahead of use; they come
// one fault at a time.
void prefault(const void*, size_t) {}

bool process_is_secure() { return issetugid() != 0; }

}  // namespace vostc
