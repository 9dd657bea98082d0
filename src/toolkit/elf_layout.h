// Whether an executable's file holds everything its ELF headers say it
// does, so that a launcher cut short or damaged is not relocated and left
// as a broken executable that only fails when it is run.
//
//   a launcher as built                    => nothing
//   the same cut short at 600000 bytes     => "its section header table ends
//                                              at byte 899808, past the end
//                                              of the file (600000 bytes)"
//   bytes that do not begin "\177ELF"      => nothing (another format)
//
// Both classes (32 and 64 bit) and both byte orders are read, since a
// launcher may be built for another machine than the one relocating it.
// The section header table is checked first: linkers put it at the very end
// of the file, so a file cut anywhere names its full length there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "region/codec.h"
#include "toolkit/pe_layout.h"

namespace vostc::toolkit {

// What part of the layout lies past the end of `bytes`, or is unreadable,
// in words for the user; nothing when the layout fits.
std::optional<std::string> elf_layout_fault(std::string_view bytes);

// The section named `name` of the ELF file `bytes`, whose layout
// elf_layout_fault found sound; nothing when it has none (or no section
// headers, or a name table that cannot be read).
std::optional<SectionExtent> elf_section(std::string_view bytes,
                                         std::string_view name);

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
// of its ELF or PE file, and read from that section's bytes alone, as the
// launcher reads them; once the file is known to be a launcher whose
// region the launcher itself reads: what both tools check before they show
// or write anything. For a macOS launcher, in its section __TEXT,__vostc,
// in each slice of a universal file, all of which must hold the same
// manifest (macho_launcher_region). ToolError(kFailed, "<name>: <what>")
// otherwise.
//
//   a launcher as built                       => its region
//   its region's magic damaged, a region
//   copied into the bytes of its body         => "damaged manifest region:
//                                                its magic is damaged"
//   the header's capacity past its section    => "damaged manifest region:
//                                                capacity C runs past the
//                                                end of the N bytes ..."
region::Region launcher_region(std::string_view bytes, const std::string& name);

}  // namespace vostc::toolkit
