#include <stdlib.h>

#include "env/hash_key.h"

namespace vostc {

HashKey process_hash_key() {
  HashKey key;
  arc4random_buf(&key, sizeof key);
  return key;
}

}  // namespace vostc
