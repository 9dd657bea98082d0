// What each system gives the launcher, one unit per system chosen by the
// build (platform_linux.cpp, platform_macos.cpp, platform_windows.cpp;
// Linux and macOS share platform_posix.cpp): memory in whole pages, the
// system's name for its kind, a secret key for the environment map's hash,
// pages mapped in ahead of use, and whether the process is privileged.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "base/bytes.h"

namespace vostc {

// `bytes` (a multiple of the page size) of zeroed, writable memory, or null.
void* map_pages(size_t bytes);

// Gives back what map_pages returned, with the same size.
void unmap_pages(void* p, size_t bytes);

// The name the system goes by, "Unix" or "Win32", from which the paths'
// rules follow (host_kind_of).
Bytes os_type();

// A secret key for the environment map's hash, drawn anew for each
// process: the names come from whoever starts the launcher, and with a hash
// they can predict they could make every name land in one run of slots.
struct HashKey {
  uint64_t k0, k1;
};

// The platform's random bytes for this process.
HashKey process_hash_key();

// Maps in the pages under [p, p + bytes) ahead of their first write, where
// the platform can; an array that will be written from end to end then
// costs one call instead of a page fault per page. Failures are ignored:
// the pages then come one fault at a time, as without the call.
void prefault(const void* p, size_t bytes);

// True when the process runs with set-user-ID or set-group-ID privileges
// its caller does not have, as the system tells it.
bool process_is_secure();

}  // namespace vostc
