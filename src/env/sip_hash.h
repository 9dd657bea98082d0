// SipHash-2-4: a hash keyed with 128 secret bits, so that whoever chooses
// the hashed strings cannot choose their collisions.
#pragma once

#include <cstdint>
#include <string_view>

namespace vostc {

struct HashKey {
  std::uint64_t k0, k1;
};

// The 64-bit SipHash-2-4 of `bytes` under `key`.
std::uint64_t sip_hash(HashKey key, std::string_view bytes);

// A key drawn anew for each process, from the platform's random bytes.
HashKey process_hash_key();

}  // namespace vostc
