// Whether a Windows launcher's file holds everything its PE headers say it
// does, and holds its manifest region where the loader maps it as it is in
// the file and never lets it be written: so that a launcher cut short or
// damaged is not relocated and left to fail only when it is run.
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
//
// Only PE32+ (64-bit) executables are launchers; a PE32 file is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vostc::toolkit {

// A section's bytes in the file.
struct SectionExtent {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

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
std::optional<SectionExtent> pe_section(std::string_view bytes,
                                        std::string_view name);

}  // namespace vostc::toolkit
