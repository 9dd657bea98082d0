// Windows draws random bytes for the C library's rand_s from the system's
// generator; four draws make the key.
#include "env/hash_key.h"

// Declared here: the header declares it only when asked for before its
// first inclusion, which the build's own includes come ahead of.
extern "C" int __cdecl rand_s(unsigned int* value);

namespace vostc {

HashKey process_hash_key() {
  HashKey key{0x0123456789abcdefull, 0xfedcba9876543210ull};
  unsigned int word[4];
  for (unsigned int& w : word)
    if (rand_s(&w) != 0) return key;
  key.k0 ^= uint64_t{word[0]} << 32 | word[1];
  key.k1 ^= uint64_t{word[2]} << 32 | word[3];
  return key;
}

}  // namespace vostc
