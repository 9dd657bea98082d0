// Mach-O files for the tests, and an ad-hoc signer and a verifier of code
// signatures of their own: written from the file format, apart from the
// tools' code, so that the tools' re-signing is judged by an outsider. The
// verifier is itself checked against the signatures Zig's linker writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vostc::testing {

inline constexpr std::uint32_t kArm64 = 0x0100000c;
inline constexpr std::uint32_t kX86_64 = 0x01000007;
inline constexpr int kSha1 = 1, kSha256 = 2;

// A small thin executable: header and load commands, then __TEXT (r-x)
// holding an empty manifest region of 1024 bytes at 0x1000 (or __DATA,
// rw-, holding it), __DATA, and __LINKEDIT, which ends the file with the
// code signature's space when `signed_space`.
struct MachoImage {
  std::uint32_t cpu = kArm64;
  bool region_in_data = false;
  bool signed_space = true;
  std::string bytes() const;
};
inline constexpr std::size_t kImageRegionOffset = 0x1000;
inline constexpr std::uint32_t kImageRegionCapacity = 1024;

// A universal file of the thin files `slices`, each at a 16 KiB boundary.
std::string universal(const std::vector<std::string>& slices);

// The thin files in a universal file, or the file itself.
struct SliceBytes {
  std::uint32_t cpu;
  std::string bytes;
};
std::vector<SliceBytes> slices_of(std::string_view file);

// Signs the thin file `file`, which has an LC_CODE_SIGNATURE command and
// ends with __LINKEDIT, ad hoc: a new signature in place of the old, with
// one code directory per hash type in `hash_types` (4 KiB pages, the first
// at slot 0), and a CMS blob holding `cms` when it is not empty (a
// certificate's signature, and then the directories are not marked ad hoc).
void sign(std::string& file, const std::vector<int>& hash_types,
          const std::string& cms = "");

// What is wrong with the signature of the thin file `file`; the hash types
// of its code directories in `hash_types` when nothing is.
std::optional<std::string> verify_signature(std::string_view file,
                                            std::vector<int>* hash_types = nullptr);

}  // namespace vostc::testing
