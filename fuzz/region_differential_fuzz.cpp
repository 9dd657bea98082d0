// The launcher's reading of a region against the tools': from the same
// bytes both give the same verdict, the same words for a refusal and, where
// both accept, the same operations. Each reads what the launcher reads:
// the whole of the region's section, as many bytes as the launcher is built
// with, however far the header's capacity says the region runs, and with
// more of the file after it. The only refusals the tools may add are of
// what is the file's and not the region's, or what the launcher never
// reads: a second magic anywhere after the region's first byte (inside its
// fields too), and bytes that are not zero between the body and the
// capacity.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/arena.h"
#include "fuzz_input.h"
#include "launcher/launch_manifest.h"
#include "region/codec.h"
#include "support/failure_catch.h"

using namespace vostc;
using namespace vostc::fuzz;

// Bytes of the file after the region's section: the launcher's other data,
// here zero, which a capacity past the section would take in.
constexpr std::size_t kAfterSection = 64;

// Input: the region's bytes after its magic, then what follows its section
// in the file; a short one is padded with zero bytes to the section's end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  vostc::testing::install_failure_handler();
  std::string file(region::kRegionMagic, sizeof region::kRegionMagic);
  file.append(reinterpret_cast<const char*>(data), size);
  if (file.size() < kManifestCapacity) file.resize(kManifestCapacity, '\0');
  file.append(kAfterSection, '\0');

  std::string launcher_refusal;  // empty when the launcher accepts
  LaunchManifest m{};
  try {
    m = decode_manifest(Bytes(file.data(), kManifestCapacity));
  } catch (const vostc::testing::CaughtFailure& f) {
    const std::string prefix = "Sys_error(\"damaged launch manifest: ";
    FUZZ_CHECK(f.text.starts_with(prefix) && f.text.ends_with("\")"), f.text);
    launcher_refusal = f.text.substr(prefix.size(), f.text.size() - prefix.size() - 2);
    FUZZ_CHECK(!launcher_refusal.empty());
  }

  region::Region tools;
  try {
    tools = region::read_region_at(file, 0, kManifestCapacity);
  } catch (const region::RegionError& e) {
    const std::string what = e.what();
    if (launcher_refusal.empty()) {
      // The two checks of the file outside what the launcher reads.
      FUZZ_CHECK(what == "more than one manifest region" ||
                     what.starts_with("its manifest region's capacity ("),
                 what);
    } else {
      // The launcher's text is escaped for its report; the words are plain
      // ASCII, so they compare as they stand.
      FUZZ_CHECK(what == "damaged manifest region: " + launcher_refusal, what,
                 launcher_refusal);
    }
    arena().release();
    return 0;
  }
  FUZZ_CHECK(launcher_refusal.empty(), launcher_refusal);
  FUZZ_CHECK(tools.ops.size() == m.ops.size());
  for (std::size_t i = 0; i < m.ops.size(); ++i) {
    FUZZ_CHECK(tools.ops[i].op == m.ops[i].op);
    const int fields = region::field_count(static_cast<std::uint8_t>(m.ops[i].op));
    FUZZ_CHECK(static_cast<int>(tools.ops[i].fields.size()) == fields);
    for (int f = 0; f < fields; ++f) {
      const Bytes b = m.ops[i].field[f];
      FUZZ_CHECK(tools.ops[i].fields[f].text == std::string_view(b.data(), b.size()),
                 tools.ops[i].fields[f].text, std::string_view(b.data(), b.size()));
    }
  }
  arena().release();
  return 0;
}
