/*
 * Builds small Mach-O files for the tests, wraps thin ones in a universal file and splits them
 * back, and signs and verifies their code signatures apart from the tools' code. MachoImage::bytes
 * lays out a header, three segments, an optional signature command and an empty manifest region.
 * sign truncates a thin file at the signature's offset, hashes its 4 KiB pages into code
 * directories inside a SuperBlob, patches the load commands and appends the blob. verify_signature
 * walks that blob again and recomputes every page hash. All of them read and write fields through
 * the little- and big-endian helpers below.
 */
#include "support/macho_fixture.h"

#include "region/codec.h"
#include "toolkit/digest.h"

namespace vostc::testing {

namespace {

// Writes the low `n` bytes of `v`, least significant first; `b` must already be long enough, since
// operator[] never grows it.
void put_le(std::string& b, std::size_t at, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
void put_be(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
// Reads `n` bytes as little-endian, last byte first: the bytes 01 02 give 0x0201.
std::uint64_t get_le(std::string_view b, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
std::uint32_t get_be(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
std::string be(std::uint32_t v) {
  std::string s(4, '\0');
  put_be(s, 0, v);
  return s;
}

// Any type other than kSha1 is hashed with SHA-256.
std::string hash(int type, std::string_view bytes) {
  if (type == kSha1) {
    auto d = toolkit::sha1(bytes);
    return std::string(d.begin(), d.end());
  }
  auto d = toolkit::sha256(bytes);
  return std::string(d.begin(), d.end());
}

// Load command offsets of the thin file `b`: LC_CODE_SIGNATURE and the
// __LINKEDIT segment, 0 when missing.
struct Commands {
  std::size_t signature = 0, linkedit = 0;
};
Commands commands(std::string_view b) {
  Commands c;
  std::size_t at = 32;
  // Commands start at 32, just past the 64-bit header. Their count is read from offset 16, and
  // each command's own size at +4 steps to the next one.
  for (std::uint64_t i = 0, n = get_le(b, 16, 4); i < n; ++i) {
    const std::uint64_t cmd = get_le(b, at, 4);
    if (cmd == 0x1d) c.signature = at;
    // Eleven bytes, the NUL included, so a longer name that merely begins with __LINKEDIT does not
    // match.
    if (cmd == 0x19 && b.substr(at + 8, 11) == std::string_view("__LINKEDIT\0", 11))
      c.linkedit = at;
    at += get_le(b, at + 4, 4);
  }
  return c;
}

}  // namespace

std::string MachoImage::bytes() const {
  // Layout: __TEXT is 0..0x4000, __DATA is 0x4000..0x5000, and __LINKEDIT is 0x5000..0x5100, which
  // ends the file at 0x5100.
  const std::size_t text = 0x4000, data = 0x1000, linkedit_at = text + data;
  const std::size_t region_at = region_in_data ? text + 0x100 : kImageRegionOffset;
  std::string b(linkedit_at + 0x100, '\0');
  const int ncmds = signed_space ? 4 : 3;
  // Three segment commands of 72 bytes, one 80-byte section for the segment that holds the region,
  // and the 16-byte signature command when there is one. The region lies in one segment only, so
  // the section is counted once.
  const std::size_t commands = 72 * 3 + 80 + (signed_space ? 16 : 0);
  put_le(b, 0, 0xfeedfacf, 4);
  put_le(b, 4, cpu, 4);
  put_le(b, 12, 2, 4);  // an executable
  put_le(b, 16, ncmds, 4);
  put_le(b, 20, commands, 4);
  // Each segment at `at`; the one that holds the region has its section.
  std::size_t at = 32;
  auto segment = [&b, &at, region_at](const char* name, std::size_t off,
                                      std::size_t size, int prot) {
    // A region at 0x1000 lies in __TEXT; one at 0x4100 lies in __DATA.
    const bool holds = off <= region_at && region_at < off + size;
    put_le(b, at, 0x19, 4);
    put_le(b, at + 4, holds ? 152 : 72, 4);
    b.replace(at + 8, std::string_view(name).size(), name);
    put_le(b, at + 24, 0x100000000 + off, 8);
    put_le(b, at + 32, size, 8);
    put_le(b, at + 40, off, 8);
    put_le(b, at + 48, size, 8);
    put_le(b, at + 56, prot, 4);
    put_le(b, at + 60, prot, 4);
    put_le(b, at + 64, holds ? 1 : 0, 4);
    if (holds) {
      // The section's name sits at +72, its segment name at +88, then its address, size and file
      // offset at +104, +112 and +120.
      b.replace(at + 72, 7, "__vostc");
      b.replace(at + 88, std::string_view(name).size(), name);
      put_le(b, at + 72 + 32, 0x100000000 + region_at, 8);
      put_le(b, at + 72 + 40, kImageRegionCapacity, 8);
      put_le(b, at + 72 + 48, region_at, 4);
    }
    at += holds ? 152 : 72;
  };
  segment("__TEXT", 0, text, 5);
  segment("__DATA", text, data, 3);
  segment("__LINKEDIT", linkedit_at, 0x100, 1);
  if (signed_space) {
    put_le(b, at, 0x1d, 4);
    put_le(b, at + 4, 16, 4);
    // The signature's offset is 0x5100, the end of the file. Its size stays 0 until sign computes
    // one, so the signature space starts empty.
    put_le(b, at + 8, linkedit_at + 0x100, 4);
  }
  region::Region region;
  region.offset = region_at;
  region.capacity = kImageRegionCapacity;
  region::write_region(b, region);
  // Pages 2 and 3 get distinct non-zero bytes so their hashes differ. Neither region position,
  // 0x1000..0x1400 or 0x4100..0x4500, reaches them.
  for (std::size_t i = 0x2000; i < text; ++i) b[i] = static_cast<char>(i * 7);
  return b;
}

std::string universal(const std::vector<std::string>& slices) {
  std::string file(0x4000, '\0');
  put_be(file, 0, 0xcafebabe);
  put_be(file, 4, static_cast<std::uint32_t>(slices.size()));
  for (std::size_t i = 0; i < slices.size(); ++i) {
    const std::size_t at = 8 + 20 * i;
    // The cpu type is copied from each thin header at offset 4; the cpu subtype at +4 of the entry
    // stays zero.
    put_be(file, at, static_cast<std::uint32_t>(get_le(slices[i], 4, 4)));
    put_be(file, at + 8, static_cast<std::uint32_t>(file.size()));
    put_be(file, at + 12, static_cast<std::uint32_t>(slices[i].size()));
    // Alignment 2^14, the 16 KiB boundary that the resize below keeps.
    put_be(file, at + 16, 14);
    file += slices[i];
    // Rounds up to the next 16 KiB: a first slice of 0x5100 bytes at 0x4000 ends at 0x9100, so the
    // next slice starts at 0xC000.
    file.resize((file.size() + 0x3fff) / 0x4000 * 0x4000, '\0');
  }
  return file;
}

std::vector<SliceBytes> slices_of(std::string_view file) {
  if (get_be(file, 0) != 0xcafebabe)
    return {{static_cast<std::uint32_t>(get_le(file, 4, 4)), std::string(file)}};
  std::vector<SliceBytes> slices;
  for (std::uint32_t i = 0, n = get_be(file, 4); i < n; ++i) {
    const std::size_t at = 8 + 20 * i;
    slices.push_back({get_be(file, at),
                      std::string(file.substr(get_be(file, at + 8), get_be(file, at + 12)))});
  }
  return slices;
}

void sign(std::string& file, const std::vector<int>& hash_types,
          const std::string& cms) {
  const Commands c = commands(file);
  // The old signature's offset marks where the code ends; truncating there drops the old signature
  // before a new one is appended.
  const std::size_t code_limit = get_le(file, c.signature + 8, 4);
  file.resize(code_limit);
  // Partial last pages count: 0x5100 bytes give 6 pages, 5 full ones and one of 256 bytes.
  const std::size_t page = 4096, pages = (code_limit + page - 1) / page;
  const std::string ident = "vostc.fixture";
  // The SuperBlob over the file's present bytes; its size depends on the
  // code's length alone.
  auto superblob = [&] {
    std::vector<std::string> blobs;
    for (int type : hash_types) {
      const std::size_t size = type == kSha1 ? 20 : 32;
      const std::size_t special = 2, header = 88;
      // The hashes follow the 88-byte header, the identifier and its NUL, and two special slots
      // that are left zero.
      const std::size_t hash_offset = header + ident.size() + 1 + special * size;
      std::string cd(hash_offset + pages * size, '\0');
      put_be(cd, 0, 0xfade0c02);
      put_be(cd, 4, static_cast<std::uint32_t>(cd.size()));
      put_be(cd, 8, 0x20400);
      // Flag 0x2 marks the directory ad hoc, and it is set only when there is no CMS blob.
      put_be(cd, 12, cms.empty() ? 0x2 : 0);
      put_be(cd, 16, static_cast<std::uint32_t>(hash_offset));
      put_be(cd, 20, header);
      put_be(cd, 24, special);
      put_be(cd, 28, static_cast<std::uint32_t>(pages));
      put_be(cd, 32, static_cast<std::uint32_t>(code_limit));
      cd[36] = static_cast<char>(size);
      cd[37] = static_cast<char>(type);
      // log2 of the page size: verify_signature reads 1 << 12, which is 4096.
      cd[39] = 12;
      cd.replace(header, ident.size(), ident);
      for (std::size_t i = 0; i < pages; ++i)
        cd.replace(hash_offset + i * size, size,
                   hash(type, std::string_view(file).substr(i * page, page)));
      blobs.push_back(cd);
    }
    if (!cms.empty()) blobs.push_back(be(0xfade0b01) + be(8 + cms.size()) + cms);
    std::string index, body;
    const std::size_t header = 12 + 8 * blobs.size();
    for (std::size_t i = 0; i < blobs.size(); ++i) {
      // The first directory takes slot 0, further ones take 0x1000, 0x1001 and so on, and the CMS
      // blob takes 0x10000. For example, {kSha1, kSha256} without cms gives slots 0 and 0x1000.
      const std::uint32_t type = i == 0 ? 0 : (!cms.empty() && i + 1 == blobs.size())
                                                  ? 0x10000 : 0x1000 + i - 1;
      index += be(type) + be(static_cast<std::uint32_t>(header + body.size()));
      body += blobs[i];
    }
    std::string super = be(0xfade0cc0) + be(header + body.size()) +
                        be(static_cast<std::uint32_t>(blobs.size())) + index + body;
    super.resize((super.size() + 15) / 16 * 16, '\0');
    return super;
  };
  // The load commands name the signature's size, and the first page that
  // holds them is hashed with it, as a signer does.
  const std::size_t size = superblob().size();
  const std::size_t end = code_limit + size;
  put_le(file, c.signature + 12, size, 4);
  const std::size_t linkedit_off = get_le(file, c.linkedit + 40, 8);
  put_le(file, c.linkedit + 48, end - linkedit_off, 8);
  // The segment's size in memory is the file size rounded up to 16 KiB.
  put_le(file, c.linkedit + 32, (end - linkedit_off + 0x3fff) / 0x4000 * 0x4000, 8);
  file += superblob();
}

std::optional<std::string> verify_signature(std::string_view file,
                                            std::vector<int>* hash_types) {
  const Commands c = commands(file);
  if (c.signature == 0) return "no LC_CODE_SIGNATURE";
  const std::size_t dataoff = get_le(file, c.signature + 8, 4);
  const std::size_t datasize = get_le(file, c.signature + 12, 4);
  // Checked before the substr, so a stated size larger than the file is reported instead of being
  // cut short.
  if (dataoff + datasize > file.size()) return "the signature runs past the file";
  const std::string_view sig = file.substr(dataoff, datasize);
  if (get_be(sig, 0) != 0xfade0cc0) return "no SuperBlob";
  if (get_be(sig, 4) > datasize) return "the SuperBlob runs past its space";
  std::vector<int> types;
  for (std::uint32_t i = 0, n = get_be(sig, 8); i < n; ++i) {
    const std::uint32_t slot = get_be(sig, 12 + 8 * i);
    const std::string_view cd = sig.substr(get_be(sig, 16 + 8 * i));
    // A CMS blob longer than its own 8-byte header means a real certificate signature, which this
    // checker rejects.
    if (slot == 0x10000 && get_be(cd, 4) > 8) return "signed with a certificate";
    // Only slot 0 and the alternate directory slots 0x1000..0x1004 are checked; any other blob is
    // skipped.
    if (slot != 0 && (slot < 0x1000 || slot > 0x1004)) continue;
    if (get_be(cd, 0) != 0xfade0c02) return "a code directory slot without one";
    const std::size_t hash_offset = get_be(cd, 16);
    const std::size_t pages = get_be(cd, 28), limit = get_be(cd, 32);
    const int size = static_cast<unsigned char>(cd[36]);
    const int type = static_cast<unsigned char>(cd[37]);
    const std::size_t page = std::size_t{1} << static_cast<unsigned char>(cd[39]);
    if (limit != dataoff) return "the code limit is not the signature's offset";
    if (pages != (limit + page - 1) / page) return "the page count does not cover the code";
    if ((type != kSha1 || size != 20) && (type != kSha256 || size != 32))
      return "hash type " + std::to_string(type) + " of " + std::to_string(size) + " bytes";
    for (std::size_t p = 0; p < pages; ++p) {
      // The last page ends at the code limit, not at a full page size.
      const std::size_t end = std::min((p + 1) * page, limit);
      if (cd.substr(hash_offset + p * size, size) !=
          hash(type, file.substr(p * page, end - p * page)))
        return "hash type " + std::to_string(type) + ": page " + std::to_string(p) +
               " does not match";
    }
    types.push_back(type);
  }
  if (types.empty()) return "no code directory";
  if (hash_types) *hash_types = types;
  return std::nullopt;
}

}  // namespace vostc::testing
