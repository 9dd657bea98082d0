/*
 * Checks and updates the embedded code signature of one Mach-O slice. read_signature walks the
 * signature's super blob; it keeps each primary or alternate code directory through read_directory
 * and notes whether a certificate signed it. signature_fault uses that to refuse unsigned arm64
 * code, certificate signatures, and pages whose stored hashes no longer match. update_page_hashes
 * rehashes the pages a write changed so their stored hashes match the new bytes. Hashes are SHA-1,
 * SHA-256, or SHA-256 cut to 20 bytes.
 */
#include "toolkit/code_signature.h"

#include <cstdint>
#include <vector>

#include "toolkit/byte_order.h"
#include "toolkit/digest.h"

namespace vostc::toolkit {

namespace {

constexpr std::uint32_t kSuperBlob = 0xfade0cc0;
constexpr std::uint32_t kCodeDirectoryBlob = 0xfade0c02;
constexpr std::uint32_t kCmsBlob = 0xfade0b01;
constexpr std::uint32_t kCodeDirectorySlot = 0;
constexpr std::uint32_t kFirstAlternateSlot = 0x1000;
constexpr std::uint32_t kLastAlternateSlot = 0x1004;
constexpr std::uint32_t kCmsSlot = 0x10000;
constexpr std::uint32_t kAdHoc = 0x2;
constexpr std::uint32_t kSha1 = 1, kSha256 = 2, kSha256Truncated = 3;
// Code directory versions that add fields the tools must see empty.
constexpr std::uint32_t kWithScatter = 0x20100;
constexpr std::uint32_t kWith64BitLimit = 0x20300;

// One code directory: where its code slots are, and how its pages are cut
// and hashed. Offsets are in the slice.
struct CodeDirectory {
  // Offset in the slice of page 0's hash; the special slots lie just before it.
  std::size_t hashes = 0;
  std::size_t slots = 0;
  // Pages cover bytes 0 up to this limit of the slice.
  std::size_t code_limit = 0;
  // Page size in bytes, a power of two from 512 to 65536.
  std::size_t page = 0;
  std::uint32_t hash_type = 0;
  std::size_t hash_size = 0;
};

// The slice's signature read: its code directories, whether a certificate
// made it, or what is wrong with it.
struct Signature {
  std::vector<CodeDirectory> directories;
  bool certificate = false;
  // Set at the first fault, where reading stops, so directories may hold only those read before
  // it.
  std::optional<std::string> damage;
};

// The code directory's fields are big-endian at fixed offsets: version at 8, flags at 12, hash
// offset at 16, special slot count at 24, code slot count at 28, code limit at 32, and hash size,
// hash type and page shift in bytes 36, 37 and 39.
std::optional<std::string> read_directory(std::string_view b, std::size_t at,
                                          std::size_t length,
                                          std::size_t signature_at,
                                          CodeDirectory& cd, bool& ad_hoc) {
  // 44 bytes cover every field read unconditionally; the version checks below demand 48 or 64
  // bytes before reading at 44 or 56.
  if (length < 44) return "a code directory of " + std::to_string(length) + " bytes";
  const std::uint32_t version = be32(b, at + 8);
  if (version >= kWithScatter && (length < 48 || be32(b, at + 44) != 0))
    return std::string("a code directory with scattered pages");
  if (version >= kWith64BitLimit && (length < 64 || be64(b, at + 56) != 0))
    return std::string("a code directory with a 64-bit code limit");
  ad_hoc = (be32(b, at + 12) & kAdHoc) != 0;
  const std::size_t hash_offset = be32(b, at + 16);
  const std::size_t special = be32(b, at + 24);
  cd.slots = be32(b, at + 28);
  cd.code_limit = be32(b, at + 32);
  cd.hash_size = static_cast<unsigned char>(b[at + 36]);
  cd.hash_type = static_cast<unsigned char>(b[at + 37]);
  const unsigned page_shift = static_cast<unsigned char>(b[at + 39]);
  const std::size_t wanted_size =
      cd.hash_type == kSha256 ? 32 : cd.hash_type == kSha1 || cd.hash_type == kSha256Truncated ? 20 : 0;
  if (wanted_size == 0)
    return "hash type " + std::to_string(cd.hash_type) + ", which is not SHA-1 or SHA-256";
  if (cd.hash_size != wanted_size)
    return "hashes of " + std::to_string(cd.hash_size) + " bytes for hash type " +
           std::to_string(cd.hash_type);
  // Keeping the shift within 9 to 16 keeps the page nonzero and the shift within range.
  if (page_shift < 9 || page_shift > 16)
    return "pages of 2^" + std::to_string(page_shift) + " bytes";
  cd.page = std::size_t{1} << page_shift;
  if (cd.code_limit > signature_at)
    return "a code limit of " + std::to_string(cd.code_limit) +
           ", past the signature at byte " + std::to_string(signature_at);
  // Each page gets one hash and the last page may be partial: a code limit of 10000 with 4096-byte
  // pages needs 3 slots.
  if (cd.slots != (cd.code_limit + cd.page - 1) / cd.page)
    return std::to_string(cd.slots) + " page hashes for " +
           std::to_string(cd.code_limit) + " bytes";
  // The special slots must fit before hash_offset, and the code slots must end inside the blob;
  // the test divides, so slots times hash size cannot overflow.
  if (hash_offset < special * cd.hash_size ||
      hash_offset > length || cd.slots > (length - hash_offset) / cd.hash_size)
    return std::string("hash slots outside its code directory");
  cd.hashes = at + hash_offset;
  return std::nullopt;
}

// The super blob begins with magic, total length and blob count, followed by 8-byte index entries
// that each hold a slot type and an offset from the super blob's start.
Signature read_signature(std::string_view b, Extent extent) {
  Signature sig;
  auto damaged = [&sig](std::string what) {
    sig.damage = std::move(what);
    return sig;
  };
  const std::size_t base = extent.offset;
  if (extent.size < 12 || be32(b, base) != kSuperBlob)
    return damaged("no signature blob at byte " + std::to_string(base));
  const std::size_t length = be32(b, base + 4);
  const std::size_t count = be32(b, base + 8);
  // A length of 100, for example, leaves room for (100 - 12) / 8 = 11 index entries.
  if (length > extent.size || length < 12 || count > (length - 12) / 8)
    return damaged("a signature blob of " + std::to_string(length) + " bytes listing " +
                   std::to_string(count) + " blobs, in " + std::to_string(extent.size) +
                   " bytes");
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t type = be32(b, base + 12 + 8 * i);
    const std::size_t offset = be32(b, base + 16 + 8 * i);
    // Each blob needs 8 bytes inside the super blob for its own magic and length.
    if (offset > length || length - offset < 8)
      return damaged("blob " + std::to_string(i) + " past the signature's end");
    const std::size_t at = base + offset;
    const std::uint32_t magic = be32(b, at);
    const std::size_t blob_length = be32(b, at + 4);
    if (blob_length < 8 || blob_length > length - offset)
      return damaged("blob " + std::to_string(i) + " of " + std::to_string(blob_length) +
                     " bytes, past the signature's end");
    if (type == kCmsSlot) {
      if (magic != kCmsBlob) return damaged("a certificate slot of another kind");
      // An ad-hoc signer may leave the slot, empty.
      if (blob_length > 8) sig.certificate = true;
      continue;
    }
    // Only the code directory slot and the alternate slots from 0x1000 to 0x1004 are read; other
    // slots are skipped.
    if (type != kCodeDirectorySlot &&
        (type < kFirstAlternateSlot || type > kLastAlternateSlot))
      continue;
    if (magic != kCodeDirectoryBlob)
      return damaged("a code directory slot of another kind");
    CodeDirectory cd;
    bool ad_hoc = false;
    if (auto fault = read_directory(b, at, blob_length, base, cd, ad_hoc))
      return damaged(*fault);
    // A directory without the ad-hoc flag counts as certificate-signed even when no certificate
    // blob holds anything.
    if (!ad_hoc) sig.certificate = true;
    sig.directories.push_back(cd);
  }
  if (sig.directories.empty()) return damaged("no code directory");
  return sig;
}

// Once read_directory accepts it, hash_type is 1, 2 or 3, so anything but SHA-1 uses SHA-256; the
// truncated kind keeps the first 20 bytes because size is 20. out must hold size bytes.
void page_hash(std::string_view page, std::uint32_t hash_type, char* out,
               std::size_t size) {
  if (hash_type == kSha1) {
    const Sha1Digest d = sha1(page);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(d[i]);
  } else {
    const Sha256Digest d = sha256(page);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(d[i]);
  }
}

// The last page stops at the code limit: with a limit of 10000 and 4096-byte pages, page 2 is
// bytes 8192 to 10000.
std::string_view page_of(std::string_view b, const CodeDirectory& cd, std::size_t i) {
  const std::size_t from = i * cd.page;
  const std::size_t to = from + cd.page < cd.code_limit ? from + cd.page : cd.code_limit;
  return b.substr(from, to - from);
}

}  // namespace

std::optional<std::string> signature_fault(std::string_view b,
                                           std::uint32_t cpu_type,
                                           Extent rewritten) {
  const std::optional<Extent> extent = code_signature_extent(b);
  if (!extent) {
    // A slice with no signature passes unless its code is arm64.
    if (cpu_type != kCpuArm64) return std::nullopt;
    return std::string(
        "its arm64 code has no code signature, and macOS runs no arm64 program "
        "without one: sign it ad hoc (codesign --sign - FILE), then write into it");
  }
  const Signature sig = read_signature(b, *extent);
  if (sig.damage) return "its code signature is damaged: " + *sig.damage;
  if (sig.certificate)
    return std::string(
        "it is signed with a certificate, which this write would void: sign it "
        "ad hoc instead (codesign --force --sign - FILE), write into it, then "
        "sign it again with the certificate");
  // Large enough for the largest hash size read_directory accepts.
  char hash[32];
  for (const CodeDirectory& cd : sig.directories) {
    for (std::size_t i = 0; i < cd.slots; ++i) {
      // A page spans from to from + page; with 4096-byte pages, a rewrite of bytes 5000 to 5099
      // skips page 1 alone.
      const std::size_t from = i * cd.page;
      // The bytes the write replaces may have been written in place
      // since, by an installer that wrote its store over the placeholder.
      if (from < rewritten.offset + rewritten.size && rewritten.offset < from + cd.page)
        continue;
      page_hash(page_of(b, cd, i), cd.hash_type, hash, cd.hash_size);
      if (b.substr(cd.hashes + i * cd.hash_size, cd.hash_size) !=
          std::string_view(hash, cd.hash_size)) {
        // Reports the page's real end, which is shorter for the last page.
        const std::size_t to = from + page_of(b, cd, i).size();
        return "its code signature does not match its bytes " + std::to_string(from) +
               " to " + std::to_string(to) +
               ", which changed after it was signed: sign it again "
               "(codesign --force --sign - FILE)";
      }
    }
  }
  return std::nullopt;
}

// changed is relative to the slice, and its new bytes must already be in file, since pages are
// hashed from a view into it. Each directory is rehashed with its own page size and hash type.
void update_page_hashes(std::string& file, const MachoSlice& slice,
                        Extent changed) {
  const std::string_view b = std::string_view(file).substr(slice.offset, slice.size);
  const std::optional<Extent> extent = code_signature_extent(b);
  // A zero size returns here, before last would wrap below zero.
  if (!extent || changed.size == 0) return;
  const Signature sig = read_signature(b, *extent);
  char hash[32];
  for (const CodeDirectory& cd : sig.directories) {
    const std::size_t last = changed.offset + changed.size - 1;
    // Pages run from the first to the last one touched: changed bytes 5000 to 5099 with 4096-byte
    // pages give page 1 only. The i < slots bound skips bytes past the code limit.
    for (std::size_t i = changed.offset / cd.page; i <= last / cd.page && i < cd.slots; ++i) {
      page_hash(page_of(b, cd, i), cd.hash_type, hash, cd.hash_size);
      // cd.hashes is relative to the slice, so the slice's offset in the file is added.
      file.replace(slice.offset + cd.hashes + i * cd.hash_size, cd.hash_size, hash,
                   cd.hash_size);
    }
  }
}

}  // namespace vostc::toolkit
