// The launcher's configuration: the operations of its manifest region.
//
// The region is a block of bytes in the executable's data that vostc-make
// writes and vostc-relocate rewrites (region/format.h gives its layout). It
// is read in place: every field is a view into it, NUL-terminated there.
// Every stored path begins with a slot that holds the store once one is
// written, and until then a run of 86 '_' bytes, which the launcher
// replaces at run time by a root found beside itself (see env/fallback.h).
#pragma once

#include <stdint.h>

#include "base/bytes.h"
#include "base/slice.h"
#include "region/format.h"
#include "region/operation.h"

namespace vostc {

using region::Op;
using region::Operation;

struct LaunchManifest {
  Slice<Operation> ops;  // applied in this order
};

inline constexpr Bytes nameValueSeparator = "=";

// The bytes of the region this launcher is built with, the whole of its
// section, all of which it hands its reader; the build may set another
// (VOSTC_REGION_CAPACITY in CMake).
#ifdef VOSTC_REGION_CAPACITY
inline constexpr uint32_t kManifestCapacity = VOSTC_REGION_CAPACITY;
#else
inline constexpr uint32_t kManifestCapacity = region::kDefaultCapacity;
#endif

// The operations of the region whose bytes are `region` (the executable's
// own, or a copy), read by region/reader.h. A region it refuses ends the
// run: Sys_error("damaged launch manifest: <what>"), in the words the tools
// use for the same region.
LaunchManifest decode_manifest(Bytes region);

// The manifest of this executable's own region, decoded once.
const LaunchManifest& launch_manifest();

}  // namespace vostc
