// What Windows gives the launcher: its memory, its name, the hash key from
// the C library's generator; it maps no pages ahead and runs nothing with
// privileges its caller lacks.
#include <windows.h>

#include "base/platform.h"

// Declared here: the header declares it only when asked for before its
// first inclusion, which the build's own includes come ahead of.
extern "C" int __cdecl rand_s(unsigned int* value);

namespace vostc {

// Windows reserves and commits pages in one VirtualAlloc call.
void* map_pages(size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT,
                      PAGE_READWRITE);
}

void unmap_pages(void* p, size_t) { VirtualFree(p, 0, MEM_RELEASE); }

// Windows calls itself "Win32", whichever its word size.
Bytes os_type() { return "Win32"; }

// Windows draws random bytes for the C library's rand_s from the system's
// generator; four draws make the key.
HashKey process_hash_key() {
  HashKey key{0x0123456789abcdefull, 0xfedcba9876543210ull};
  unsigned int word[4];
  for (unsigned int& w : word)
    if (rand_s(&w) != 0) return key;
  key.k0 ^= uint64_t{word[0]} << 32 | word[1];
  key.k1 ^= uint64_t{word[2]} << 32 | word[3];
  return key;
}

// Windows has no call that maps in committed pages ahead of their first
// write; they come one fault at a time.
void prefault(const void*, size_t) {}

// Windows has no set-user-ID execution: a process runs with the rights of
// whoever started it.
bool process_is_secure() { return false; }

}  // namespace vostc
