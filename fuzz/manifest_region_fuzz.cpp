// Decoding a manifest region from any bytes: it gives operations whose
// fields lie inside the region and end in a NUL byte there, or it stops
// with the damaged-manifest failure; it never reads outside the region.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/arena.h"
#include "fuzz_input.h"
#include "launcher/launch_manifest.h"
#include "support/bytes_print.h"
#include "support/failure_catch.h"

using namespace vostc;
using namespace vostc::fuzz;

// Input: the region's bytes after its magic (the launcher never looks at
// the magic of its own region).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  vostc::testing::install_failure_handler();
  // A copy of exactly the input's size, so that the sanitizer sees any
  // read past it.
  std::vector<char> region(16 + size);
  std::memcpy(region.data(), region::kRegionMagic, 16);
  if (size != 0) std::memcpy(region.data() + 16, data, size);
  const Bytes bytes(region.data(), region.size());
  try {
    const LaunchManifest m = decode_manifest(bytes);
    for (const Operation& op : m.ops) {
      const int fields = region::field_count(static_cast<uint8_t>(op.op));
      FUZZ_CHECK(fields >= 0);
      for (int f = 0; f < fields; ++f) {
        const Bytes b = op.field[f];
        FUZZ_CHECK(b.data() >= region.data() &&
                   b.data() + b.size() < region.data() + region.size());
        FUZZ_CHECK(b.data()[b.size()] == '\0');
      }
    }
  } catch (const vostc::testing::CaughtFailure& f) {
    FUZZ_CHECK(f.text.starts_with("Sys_error(\"damaged launch manifest: "),
               f.text);
  }
  arena().release();
  return 0;
}
