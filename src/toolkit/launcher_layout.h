// The one layout check both tools make of a launcher file, whatever its
// executable format (ELF, PE or Mach-O, read by executable_formats.h), and
// the one way they write its manifest region so that it stays launchable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "region/codec.h"
#include "toolkit/executable_formats.h"

namespace vostc::toolkit {

// What keeps the file `bytes` from being a launcher whose manifest region
// is the `capacity` bytes at `offset`, in words for the user; nothing when
// it is one. Checked before either tool reads the region's operations for
// the user or writes anything: the file is ELF and whole
// (elf_layout_fault), and the region lies inside one segment that is
// loaded and not writable, where the launcher reads it as it stands; or
// the file is a PE32+ Windows launcher and whole, its region inside one
// initialised, non-writable section (pe_layout_fault); or the file is a
// 64-bit Mach-O launcher and whole, its region inside one segment mapped
// without write access (macho_layout_fault, macho_region_fault).
//
//   a launcher as built                          => nothing
//   "#!/bin/sh..."                               => "not a launcher (not an
//                                                   ELF, PE or Mach-O
//                                                   executable)"
//   a region appended after the last segment     => "its manifest region
//                                                   (bytes 900000 to 916384)
//                                                   lies in no loaded
//                                                   read-only segment"
std::optional<std::string> launcher_layout_fault(std::string_view bytes,
                                                 std::size_t offset,
                                                 std::uint64_t capacity);

// The manifest region of the launcher file `bytes` (`name` in reports),
// found where the launcher finds it, in the section region::kRegionSection
// of its ELF or PE file, or __TEXT,__vostc of each slice of a Mach-O file,
// and read from that section's bytes alone, as the launcher reads them;
// once the file is known to be a launcher whose region the launcher itself
// reads: what both tools check before they show or write anything. The
// slices of a universal file must all hold the same manifest; the first
// slice's region is returned, at its offset in the file.
// ToolError(kFailed, "<name>: <what>") otherwise.
//
//   a launcher as built                       => its region
//   its region's magic damaged, a region
//   copied into the bytes of its body         => "damaged manifest region:
//                                                its magic is damaged"
//   the header's capacity past its section    => "damaged manifest region:
//                                                capacity C runs past the
//                                                end of the N bytes ..."
//   a universal file whose slices differ      => "its slices hold different
//                                                manifests"
region::Region launcher_region(std::string_view bytes, const std::string& name);

// What keeps the tools from writing into the launcher file `bytes`, whose
// region launcher_region found as `region`, and leaving it one that its
// system runs: for a Mach-O file, a slice whose code signature the write
// cannot bring up to date (signature_fault); nothing for ELF and PE
// launchers.
std::optional<std::string> launcher_write_fault(std::string_view bytes,
                                                const region::Region& region);

// Writes `region` (as region::write_region does) over the region of the
// launcher file `file`, and over that of each slice of a universal file,
// and updates the page hashes of the pages it changed in every signed
// slice. launcher_write_fault has accepted the file. Throws RegionError
// when the body does not fit.
void write_launcher_region(std::string& file, const region::Region& region);

}  // namespace vostc::toolkit
