// A secret key for the environment map's hash, drawn anew for each
// process: the names come from whoever starts the launcher, and with a hash
// they can predict they could make every name land in one run of slots.
#pragma once

#include <stdint.h>

namespace vostc {

struct HashKey {
  uint64_t k0, k1;
};

// The platform's random bytes for this process.
HashKey process_hash_key();

}  // namespace vostc
