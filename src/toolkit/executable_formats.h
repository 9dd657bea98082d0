// The readers of the three executable formats a launcher comes in, one
// unit each (elf_format.cpp, pe_format.cpp, macho_format.cpp), behind the
// one layout check of launcher_layout.h, which is what the tools call.
// Each reader says whether a file holds everything its headers say it
// does, and where a named section lies, so that a launcher cut short or
// damaged is not relocated and left to fail only when it is run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vostc::toolkit {

// A range of bytes in a file.
struct Extent {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// ---- ELF: both classes (32 and 64 bit) and both byte orders, since a
// launcher may be built for another machine than the one relocating it.
//
//   a launcher as built                    => nothing
//   the same cut short at 600000 bytes     => "its section header table ends
//                                              at byte 899808, past the end
//                                              of the file (600000 bytes)"
//   bytes that do not begin "\177ELF"      => nothing (another format)
//
// The section header table is checked first: linkers put it at the very end
// of the file, so a file cut anywhere names its full length there.

// What part of the layout lies past the end of `bytes`, or is unreadable,
// in words for the user; nothing when the layout fits.
std::optional<std::string> elf_layout_fault(std::string_view bytes);

// The section named `name` of the ELF file `bytes`, whose layout
// elf_layout_fault found sound; nothing when it has none (or no section
// headers, or a name table that cannot be read).
std::optional<Extent> elf_section(std::string_view bytes, std::string_view name);

// What keeps the ELF file `bytes` (layout sound) from holding its region
// of `capacity` bytes at `offset` inside one segment that is loaded and
// not writable, where the launcher reads it as it stands.
std::optional<std::string> elf_region_fault(std::string_view bytes,
                                            std::size_t offset,
                                            std::uint64_t capacity);

// ---- PE: only PE32+ (64-bit) executables are launchers; a PE32 file is
// refused.
//
//   vostc.exe as built                         => nothing
//   the same cut short                          => "section .rdata ends at
//                                                   byte 91648, past the end
//                                                   of the file (60000 bytes)"
//   the region in .data                         => "the manifest region lies
//                                                   in section .data, which
//                                                   is writable"
//   bytes that do not begin "MZ" with a PE
//   header where it points                      => nothing (another format)

// True when `bytes` begin as a PE file: "MZ", and "PE\0\0" at the offset
// the DOS header names.
bool is_pe(std::string_view bytes);

// What part of the layout lies past the end of `bytes`, or is unreadable,
// or holds the region of `region_size` bytes at `region_offset` anywhere
// but inside one initialised, non-writable section, in words for the
// user; nothing when the layout is sound or `bytes` is no PE file.
std::optional<std::string> pe_layout_fault(std::string_view bytes,
                                           std::size_t region_offset,
                                           std::size_t region_size);

// The section named `name` of the PE file `bytes`, as much of it as the
// loader maps from the file; nothing when the file has none, or its
// section table cannot be read.
std::optional<Extent> pe_section(std::string_view bytes, std::string_view name);

// ---- Mach-O: 64-bit little-endian executables (arm64, x86_64), alone or
// as the slices of a universal file, each slice checked as a file of its
// own.
//
//   vostc as built for arm64                => nothing
//   the same cut short at 60000 bytes       => "cut short or damaged: its
//                                              segment __LINKEDIT ends at
//                                              byte 99296, past the end of
//                                              the file (60000 bytes)"
//   the region in __DATA                    => "its manifest region (bytes
//                                              ... to ...) lies in no
//                                              read-only segment"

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
std::optional<Extent> code_signature_extent(std::string_view slice);

// The section of the thin Mach-O `slice` (layout sound) that holds its
// manifest region, __vostc, or nothing when it has none.
std::optional<Extent> macho_region_section(std::string_view slice);

// The offsets in the file of the region of each slice of `bytes`, in
// macho_slices' order; each slice has its region section.
std::vector<std::size_t> slice_region_offsets(std::string_view bytes);

}  // namespace vostc::toolkit
