/*
 * Checks that an ELF file's bytes hold every table, segment and section its headers name, finds a
 * named section through the section-name table, and tells whether a byte range lies inside a
 * loaded, non-writable segment. Each entry point picks the 32- or 64-bit Layout from the class
 * byte and builds a Reader for the byte order, then reads every field through them.
 * elf_layout_fault bounds-checks tables and extents with check_table and check_extent, which
 * report through past_end. elf_region_fault and elf_section do not bound each read, so they expect
 * a file elf_layout_fault has accepted.
 */
#include "toolkit/executable_formats.h"

#include <cstdint>

namespace vostc::toolkit {

namespace {

// Both types are skipped when section extents are checked, and a no-bits section is never returned
// by name, since neither kind holds bytes in the file.
constexpr std::uint32_t kNull = 0;     // SHT_NULL: an unused header
constexpr std::uint32_t kNoBits = 8;   // SHT_NOBITS: takes no file space
// A program header count of this value means the real count is kept in the first section header's
// sh_info field.
constexpr std::uint16_t kManyPhdrs = 0xffff;  // PN_XNUM
constexpr std::uint32_t kLoad = 1;            // PT_LOAD
constexpr std::uint32_t kWritable = 2;        // PF_W

// Field offsets and sizes of one ELF class.
struct Layout {
  // The bytes the ELF header itself takes; the file must hold this many before any of its fields
  // is read.
  std::size_t header_size;
  std::size_t word;  // size of an address or offset
  // Offsets within the ELF header; phnum and shnum are 2-byte counts, phentsize and shentsize
  // 2-byte entry sizes.
  std::size_t phoff, shoff, phentsize, phnum, shentsize, shnum;
  // ph_size is the smallest program header entry that can be read; the other three are offsets
  // inside one program header.
  std::size_t ph_size, ph_offset, ph_filesz, ph_flags;
  // sh_size_entry is the smallest section header entry that can be read; the rest are offsets
  // inside one section header.
  std::size_t sh_size_entry, sh_type, sh_offset, sh_size, sh_info;
  // shstrndx lies in the ELF header, sh_link inside a section header.
  std::size_t shstrndx, sh_link;
};

// Values follow Layout's member order; for example the 32-bit program header keeps its flags at
// 24, while the 64-bit one keeps them at 4, right after the type.
constexpr Layout kElf32 = {52, 4, 28, 32, 42, 44, 46, 48, 32,
                           4,  16, 24, 40, 4, 16, 20, 28, 50, 24};
constexpr Layout kElf64 = {64, 8, 32, 40, 54, 56, 58, 60, 56,
                           8,  32, 4, 64, 4, 24, 32, 44, 62, 40};
// A name-table index of this value in the ELF header means the real index is kept in the first
// section header's sh_link field.
constexpr std::uint16_t kManySections = 0xffff;  // SHN_XINDEX

// Reads unsigned integers of up to 8 bytes in the file's byte order from a view it does not own,
// so the bytes must outlive it.
class Reader {
 public:
  Reader(std::string_view bytes, bool big_endian)
      : bytes_(bytes), big_endian_(big_endian) {}

  // The `size`-byte unsigned integer at `at`, which must lie in the bytes.
  std::uint64_t read(std::size_t at, std::size_t size) const {
    std::uint64_t value = 0;
    // Bytes are taken most significant first. For little-endian bytes 34 12 at `at`, i=0 reads
    // at+1 giving 0x12, then i=1 reads `at`, giving 0x1234.
    for (std::size_t i = 0; i < size; ++i) {
      const auto byte = static_cast<unsigned char>(
          bytes_[at + (big_endian_ ? i : size - 1 - i)]);
      value = value << 8 | byte;
    }
    return value;
  }

 private:
  std::string_view bytes_;
  bool big_endian_;
};

// For example ("its segment 1", 1281, 1280) gives "its segment 1 ends at byte 1281, past the end
// of the file (1280 bytes)".
std::string past_end(const std::string& what, std::uint64_t end,
                     std::size_t size) {
  return what + " ends at byte " + std::to_string(end) +
         ", past the end of the file (" + std::to_string(size) + " bytes)";
}

// The end of the `count` entries of `entry` bytes at `offset`, or nothing
// when it overflows.
std::optional<std::uint64_t> table_end(std::uint64_t offset,
                                       std::uint64_t count,
                                       std::uint64_t entry) {
  // Dividing instead of multiplying keeps the test itself from wrapping. With offset UINT64_MAX -
  // 0x1000 and 0xffff entries of 0xffff bytes, the quotient is 0, below the count, so nothing is
  // returned. An entry size of zero never overflows and ends at offset.
  if (entry != 0 && count > (UINT64_MAX - offset) / entry) return std::nullopt;
  return offset + count * entry;
}

// A table whose end wraps past 2^64 gets its own message, apart from one that only runs past the
// file.
std::optional<std::string> check_table(const std::string& what,
                                       std::uint64_t offset,
                                       std::uint64_t count,
                                       std::uint64_t entry, std::size_t size) {
  std::optional<std::uint64_t> end = table_end(offset, count, entry);
  if (!end) return what + " lies beyond any file";
  if (*end > size) return past_end(what, *end, size);
  return std::nullopt;
}

std::optional<std::string> check_extent(const std::string& what,
                                        std::uint64_t offset,
                                        std::uint64_t length,
                                        std::size_t size) {
  // Length is compared with the room left below 2^64, so offset + length is only formed when it
  // cannot wrap; a segment at 0x10 of UINT64_MAX bytes stops here.
  if (length > UINT64_MAX - offset) return what + " lies beyond any file";
  if (offset + length > size) return past_end(what, offset + length, size);
  return std::nullopt;
}

// The number of program headers, read from the first section header where
// the ELF header's field cannot hold it; the layout has been checked.
std::uint64_t program_header_count(const Reader& r, const Layout& l) {
  // Mirrors the escape in elf_layout_fault, so elf_region_fault walks the same number of program
  // headers that the check found in the file.
  std::uint64_t phnum = r.read(l.phnum, 2);
  const std::uint64_t shoff = r.read(l.shoff, l.word);
  if (phnum == kManyPhdrs && shoff != 0) phnum = r.read(shoff + l.sh_info, 4);
  return phnum;
}

}  // namespace

std::optional<std::string> elf_region_fault(std::string_view bytes,
                                            std::size_t offset,
                                            std::uint64_t capacity) {
  // Class and byte order are not checked again: any class byte but 1 is read as 64-bit and any
  // order byte but 2 as little-endian, which agrees with elf_layout_fault for files it accepted.
  const Layout& l = bytes[4] == 1 ? kElf32 : kElf64;
  const Reader r(bytes, bytes[5] == 2);
  const std::uint64_t phoff = r.read(l.phoff, l.word);
  const std::uint64_t phentsize = r.read(l.phentsize, 2);
  // Widened before the addition, so the region's end is formed in 64 bits.
  const std::uint64_t end = std::uint64_t{offset} + capacity;
  for (std::uint64_t i = 0, n = program_header_count(r, l); i < n; ++i) {
    const std::size_t at = phoff + i * phentsize;
    const std::uint64_t from = r.read(at + l.ph_offset, l.word);
    const std::uint64_t size = r.read(at + l.ph_filesz, l.word);
    // A match needs a loadable segment without the write flag whose file bytes, from..from+size,
    // cover the whole region. The file size bounds it, not the memory size. A region that
    // straddles two segments matches neither.
    if (r.read(at, 4) == kLoad && !(r.read(at + l.ph_flags, 4) & kWritable) &&
        from <= offset && end <= from + size)
      return std::nullopt;
  }
  // Reached when no program header qualifies, including a file that has none.
  return "its manifest region (bytes " + std::to_string(offset) + " to " +
         std::to_string(end) + ") lies in no loaded read-only segment";
}

std::optional<std::string> elf_layout_fault(std::string_view bytes) {
  // Input shorter than four bytes also compares unequal, so short or non-ELF input is left to the
  // other formats' checks.
  if (bytes.substr(0, 4) != "\177ELF") return std::nullopt;
  const std::size_t size = bytes.size();
  // The class and byte order bytes are read only once the 16-byte identification is known to be
  // present.
  if (size < 16) return past_end("its ELF identification", 16, size);
  const int elf_class = static_cast<unsigned char>(bytes[4]);
  const int data = static_cast<unsigned char>(bytes[5]);
  if (elf_class != 1 && elf_class != 2)
    return "its ELF class byte is " + std::to_string(elf_class) +
           ", neither 32 nor 64 bit";
  if (data != 1 && data != 2)
    return "its ELF byte order byte is " + std::to_string(data) +
           ", neither little nor big endian";
  const Layout& l = elf_class == 1 ? kElf32 : kElf64;
  if (size < l.header_size)
    return past_end("its ELF header", l.header_size, size);
  const Reader r(bytes, data == 2);

  const std::uint64_t shoff = r.read(l.shoff, l.word);
  const std::uint64_t shentsize = r.read(l.shentsize, 2);
  std::uint64_t shnum = r.read(l.shnum, 2);
  std::uint64_t phnum = r.read(l.phnum, 2);
  // An offset of zero means no section header table, so its checks and the per-section loop below
  // are skipped.
  if (shoff != 0) {
    // Without this, reading the type, offset or size of one entry could reach into the next entry
    // or past the end of the file.
    if (shentsize < l.sh_size_entry)
      return "its section headers are " + std::to_string(shentsize) +
             " bytes each, too small to be read";
    // With too many sections or segments for the header's fields, the
    // first section header holds their real number.
    if (shnum == 0 || phnum == kManyPhdrs) {
      // The first header is bounds-checked on its own before the real counts are read from it,
      // because the check of the whole table needs shnum first.
      if (auto fault = check_table("its first section header", shoff, 1,
                                   shentsize, size))
        return fault;
      // Example: three sections written as shnum 0, with 3 in the first header's size field, give
      // shnum 3.
      if (shnum == 0) shnum = r.read(shoff + l.sh_size, l.word);
      if (phnum == kManyPhdrs) phnum = r.read(shoff + l.sh_info, 4);
    }
    // Checked before the program headers: linkers put this table last, so a cut file reports its
    // full length here.
    if (auto fault = check_table("its section header table", shoff, shnum,
                                 shentsize, size))
      return fault;
  }

  const std::uint64_t phoff = r.read(l.phoff, l.word);
  const std::uint64_t phentsize = r.read(l.phentsize, 2);
  if (phnum != 0) {
    if (phentsize < l.ph_size)
      return "its program headers are " + std::to_string(phentsize) +
             " bytes each, too small to be read";
    if (auto fault = check_table("its program header table", phoff, phnum,
                                 phentsize, size))
      return fault;
    // Each segment's file offset plus file size must fit. Its entry fields are in bounds after the
    // table check above.
    for (std::uint64_t i = 0; i < phnum; ++i) {
      const std::size_t at = phoff + i * phentsize;
      if (auto fault = check_extent("its segment " + std::to_string(i),
                                    r.read(at + l.ph_offset, l.word),
                                    r.read(at + l.ph_filesz, l.word), size))
        return fault;
    }
  }

  for (std::uint64_t i = 0; shoff != 0 && i < shnum; ++i) {
    const std::size_t at = shoff + i * shentsize;
    const std::uint64_t type = r.read(at + l.sh_type, 4);
    // Null entries and no-bits sections hold no file bytes, so their offset and size are not held
    // to the file's length.
    if (type == kNull || type == kNoBits) continue;
    if (auto fault = check_extent("its section " + std::to_string(i),
                                  r.read(at + l.sh_offset, l.word),
                                  r.read(at + l.sh_size, l.word), size))
      return fault;
  }
  return std::nullopt;
}

std::optional<Extent> elf_section(std::string_view bytes,
                                         std::string_view name) {
  // Six bytes cover the class and byte order bytes read next.
  if (bytes.size() < 6) return std::nullopt;
  const Layout& l = bytes[4] == 1 ? kElf32 : kElf64;
  if (bytes.size() < l.header_size) return std::nullopt;
  const Reader r(bytes, bytes[5] == 2);
  const std::uint64_t shoff = r.read(l.shoff, l.word);
  const std::uint64_t shentsize = r.read(l.shentsize, 2);
  if (shoff == 0) return std::nullopt;
  std::uint64_t shnum = r.read(l.shnum, 2);
  if (shnum == 0) shnum = r.read(shoff + l.sh_size, l.word);
  std::uint64_t names = r.read(l.shstrndx, 2);
  if (names == kManySections) names = r.read(shoff + l.sh_link, 4);
  // An index past the last section leaves no header to read the name table from.
  if (names >= shnum) return std::nullopt;
  auto header = [&](std::uint64_t i) { return shoff + i * shentsize; };
  const std::uint64_t table = r.read(header(names) + l.sh_offset, l.word);
  const std::uint64_t table_size = r.read(header(names) + l.sh_size, l.word);
  // A no-bits name table, or one starting past the file, has no bytes to read names from. A size
  // running past the file is clamped by substr to the bytes that remain.
  if (r.read(header(names) + l.sh_type, 4) == kNoBits || table > bytes.size())
    return std::nullopt;
  const std::string_view strings = bytes.substr(table, table_size);
  for (std::uint64_t i = 0; i < shnum; ++i) {
    // The name offset is the first field of a section header in both classes.
    const std::uint64_t at = r.read(header(i), 4);
    if (at >= strings.size()) continue;
    const std::string_view own = strings.substr(at);
    // The name runs to its first NUL or to the table's end, so a prefix such as ".vost" does not
    // match ".vostc".
    if (own.substr(0, own.find('\0')) != name) continue;
    // The first section with the name decides: a no-bits one yields nothing, not an extent of
    // bytes the file lacks.
    if (r.read(header(i) + l.sh_type, 4) == kNoBits) return std::nullopt;
    return Extent{r.read(header(i) + l.sh_offset, l.word),
                         r.read(header(i) + l.sh_size, l.word)};
  }
  return std::nullopt;
}

}  // namespace vostc::toolkit
