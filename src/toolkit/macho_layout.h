// Whether a macOS launcher's file holds everything its Mach-O load commands
// say it does, and holds its manifest region where the launcher reads it
// as it stands: so that a launcher cut short or damaged is not relocated
// and left to be killed when it is run.
//
//   vostc as built for arm64                => nothing
//   the same cut short at 60000 bytes       => "cut short or damaged: its
//                                              segment __LINKEDIT ends at
//                                              byte 99296, past the end of
//                                              the file (60000 bytes)"
//   the region in __DATA                    => "its manifest region (bytes
//                                              ... to ...) lies in no
//                                              read-only segment"
//   a universal file of arm64 and x86_64    => each slice checked so, as a
//                                              file of its own
//
// Only 64-bit little-endian Mach-O files are launchers (arm64, x86_64).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "region/codec.h"

namespace vostc::toolkit {

inline constexpr std::uint32_t kCpuArm64 = 0x0100000c;
inline constexpr std::uint32_t kCpuX86_64 = 0x01000007;

// True when `bytes` begin as a Mach-O file of any kind, or as a universal
// file: what the layout check takes to be meant for macOS.
bool is_macho(std::string_view bytes);
bool is_universal(std::string_view bytes);

// One thin Mach-O file: the whole file, or a slice of a universal one.
struct MachoSlice {
  std::size_t offset = 0;  // in the file
  std::size_t size = 0;
  std::uint32_t cpu_type = 0;
};

// "arm64", "x86_64", or the CPU type in hexadecimal.
std::string cpu_name(std::uint32_t cpu_type);

// The slices of `bytes`, a Mach-O or universal file whose layout is sound
// (macho_layout_fault). Each lies inside the file.
std::vector<MachoSlice> macho_slices(std::string_view bytes);

// What keeps the thin or universal Mach-O file `bytes` from being a sound
// executable: a header, load command, segment, section or table that is
// unreadable or lies past the end of its slice, or a slice of the wrong
// kind; nothing when it is sound.
std::optional<std::string> macho_layout_fault(std::string_view bytes);

// What keeps the thin Mach-O `slice`, whose layout is sound, from holding
// its manifest region at `offset` (in the slice), `capacity` bytes long,
// wholly inside one segment that the system maps without write access.
std::optional<std::string> macho_region_fault(std::string_view slice,
                                              std::size_t offset,
                                              std::uint64_t capacity);

// The file range of the thin Mach-O `slice`'s LC_CODE_SIGNATURE data, or
// nothing when it has none; its layout is sound.
struct Extent {
  std::size_t offset = 0, size = 0;
};
std::optional<Extent> code_signature_extent(std::string_view slice);

// The section of the thin Mach-O `slice` (layout sound) that holds its
// manifest region, __vostc, or nothing when it has none.
std::optional<Extent> macho_region_section(std::string_view slice);

// The manifest region of the thin or universal Mach-O file `bytes`, whose
// layout is sound: read from the whole of its section, as the launcher
// reads it, in each slice; each in a read-only segment; all slices holding
// the same manifest. The first slice's region, at its offset in the file.
// ToolError(kFailed, "<name>: <what>") otherwise.
region::Region macho_launcher_region(std::string_view bytes, const std::string& name);

// The offsets in the file of the region of each slice of `bytes`, in
// macho_slices' order; macho_launcher_region has accepted it.
std::vector<std::size_t> slice_region_offsets(std::string_view bytes);

}  // namespace vostc::toolkit
