// Writing a manifest region into a launcher file so that it stays
// launchable: into every slice of a universal macOS file, with each
// signed slice's page hashes brought up to date.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "region/codec.h"

namespace vostc::toolkit {

// What keeps the tools from writing into the launcher file `bytes`, whose
// region launcher_region found as `region`, and leaving it one that its
// system runs:
// for a Mach-O file, a slice whose code signature the write cannot bring
// up to date (signature_fault); nothing for ELF and PE launchers.
std::optional<std::string> launcher_write_fault(std::string_view bytes,
                                                const region::Region& region);

// Writes `region` (as region::write_region does) over the region of the
// launcher file `file`, and over that of each slice of a universal file,
// and updates the page hashes of the pages it changed in every signed
// slice. launcher_write_fault has accepted the file. Throws RegionError
// when the body does not fit.
void write_launcher_region(std::string& file, const region::Region& region);

}  // namespace vostc::toolkit
