// A Mach-O launcher's ad-hoc code signature, kept valid across the tools'
// writes: macOS checks every page it maps against the signature's page
// hashes, and kills an arm64 process whose code is unsigned.
//
// The signature (LC_CODE_SIGNATURE's data, big-endian throughout) is a
// SuperBlob indexing blobs: one code directory per hash type (slot 0, and
// 0x1000 onwards for others), each holding one hash per page of the file
// up to its code limit; requirements and entitlements, which hash nothing
// a tool writes; and, when a certificate signed the file, a CMS blob that
// is not empty.
//
//   arm64 launcher as linked (signed ad hoc)   => nothing
//   arm64 launcher without a signature         => refused: macOS runs no
//                                                 unsigned arm64 program
//   x86_64 launcher without a signature        => nothing (Intel Macs run it)
//   a launcher signed with a certificate       => refused: a write voids it
//   a page that no longer matches its hash     => refused: changed since
//                                                 it was signed
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/executable_formats.h"

namespace vostc::toolkit {

// What keeps the tools from writing into the thin Mach-O `slice` (of CPU
// `cpu_type`, layout sound) and re-signing it: a signature that is missing
// where macOS needs one, is damaged, made with a certificate, of a hash
// type not known here, or that does not match the slice's bytes outside
// `rewritten` (the range a write replaces, which may have been changed in
// place); nothing when the write can go ahead.
std::optional<std::string> signature_fault(std::string_view slice,
                                           std::uint32_t cpu_type,
                                           Extent rewritten);

// Brings the page hashes of every code directory of `slice` (at
// slice.offset in `file`) up to date for its pages that overlap the
// `changed` range of the slice, in every hash type the signature holds.
// Does nothing for a slice without a signature. signature_fault has
// accepted the slice.
void update_page_hashes(std::string& file, const MachoSlice& slice,
                        Extent changed);

}  // namespace vostc::toolkit
