/*
 * Tests the ELF readers on files built byte by byte by Image, in both classes and both byte
 * orders. Image lays out the header, then program headers at 0x100 and section headers right after
 * them, taking both from the file-local Extent. Each test then cuts, enlarges or overwrites the
 * bytes and compares the reader's message, word for word, with the one expected. The region test
 * goes through launcher_layout_fault, whose expected layout messages carry the prefix "cut short
 * or damaged: ".
 */
#include "toolkit/executable_formats.h"
#include "toolkit/launcher_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vostc::toolkit {
namespace {

// Braces fill offset, size, type, flags, name in that order, so {0x300, 0x20, 3, 4, 1} is a
// section of type 3 whose name starts at offset 1. The defaults make a loaded segment without the
// writable bit, or a section that holds file bytes.
struct Extent {
  std::uint64_t offset, size;
  std::uint32_t type = 1;  // a section's type (8 takes no file space), or a
                           // segment's (1 is loaded)
  std::uint32_t flags = 4;  // a segment's: 4 readable, 2 writable
  std::uint32_t name = 0;   // a section's: its name's offset in the names
};

// A small ELF file of either class and byte order: the header, its
// program headers at 0x100, then its section headers, in a file of
// `file_size` bytes.
struct Image {
  bool is64 = true, big = false;
  std::vector<Extent> segments, sections;
  std::size_t file_size = 0x800;
  // When set, the ELF header's count is 0 and the real count goes into the first section header's
  // size field, the escape the reader follows.
  bool many_sections = false;  // the count in the first section header
  std::uint16_t names = 0;     // the section that holds the names

  std::string bytes() const {
    // Every byte not written below stays zero, so fields such as the program header offset of an
    // empty table read as 0.
    std::string b(file_size, '\0');
    b.replace(0, 4, "\177ELF");
    b[4] = is64 ? 2 : 1;
    b[5] = big ? 2 : 1;
    const std::size_t word = is64 ? 8 : 4;
    const std::size_t ph = is64 ? 56 : 32, sh = is64 ? 64 : 40;
    // Section headers follow the program headers directly: with one 64-bit segment they begin at
    // 0x100 + 56 = 0x138.
    const std::size_t phoff = 0x100, shoff = phoff + segments.size() * ph;
    // These header offsets and the entry offsets below match kElf64 and kElf32 in elf_format.cpp.
    put(b, is64 ? 32 : 28, phoff, word);
    // A file without sections gets section header offset 0, which the readers take as no table.
    put(b, is64 ? 40 : 32, sections.empty() ? 0 : shoff, word);
    put(b, is64 ? 54 : 42, ph, 2);
    put(b, is64 ? 56 : 44, segments.size(), 2);
    put(b, is64 ? 58 : 46, sh, 2);
    put(b, is64 ? 60 : 48, many_sections ? 0 : sections.size(), 2);
    put(b, is64 ? 62 : 50, names, 2);
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const std::size_t at = phoff + i * ph;
      put(b, at, segments[i].type, 4);
      put(b, at + (is64 ? 4 : 24), segments[i].flags, 4);
      put(b, at + (is64 ? 8 : 4), segments[i].offset, word);
      put(b, at + (is64 ? 32 : 16), segments[i].size, word);
    }
    for (std::size_t i = 0; i < sections.size(); ++i) {
      const std::size_t at = shoff + i * sh;
      put(b, at, sections[i].name, 4);
      put(b, at + 4, sections[i].type, 4);
      put(b, at + (is64 ? 24 : 16), sections[i].offset, word);
      put(b, at + (is64 ? 32 : 20), sections[i].size, word);
    }
    // Written after the loop so that it overwrites the first section's size with the count.
    if (many_sections) put(b, shoff + (is64 ? 32 : 20), sections.size(), word);
    return b;
  }

  // Writes the low `size` bytes of value in the file's order, so 0x1234 in 2 bytes becomes 34 12
  // little-endian or 12 34 big-endian.
  void put(std::string& b, std::size_t at, std::uint64_t value,
           std::size_t size) const {
    for (std::size_t i = 0; i < size; ++i)
      b[at + (big ? size - 1 - i : i)] = static_cast<char>(value >> (8 * i));
  }
};

// The region's section is found by its name, in either class and byte
// order; a name table that cannot be read finds nothing.
TEST(ElfLayout, FindsASectionByItsName) {
  for (bool is64 : {false, true}) {
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::string(is64 ? "64" : "32") + (big ? " big" : " little"));
      Image image;
      image.is64 = is64;
      image.big = big;
      // Section 1 is the name table, 26 bytes at 0x300. Name offsets 1, 11 and 18 point at
      // ".shstrtab", ".vostc" and ".rodata" in the string written below; section 0's offset 0
      // points at the empty first entry.
      image.sections = {{0, 0, 0},
                        {0x300, 0x20, 3, 4, 1},
                        {0x400, 0x100, 1, 4, 11},
                        {0x500, 0x80, 1, 4, 18}};
      image.names = 1;
      std::string b = image.bytes();
      // The length is given because the literal starts with and contains NULs, at which a
      // constructor taking only the pointer would stop.
      const std::string names("\0.shstrtab\0.vostc\0.rodata\0", 26);
      b.replace(0x300, names.size(), names);
      const auto found = elf_section(b, ".vostc");
      ASSERT_TRUE(found);
      EXPECT_EQ(found->offset, 0x400u);
      EXPECT_EQ(found->size, 0x100u);
      EXPECT_EQ(elf_section(b, ".rodata")->offset, 0x500u);
      // ".vost" is only a prefix of a name and must not match.
      EXPECT_FALSE(elf_section(b, ".vost"));
      // Index 9 is past the four sections, so the name table cannot be found.
      image.names = 9;  // no such section
      EXPECT_FALSE(elf_section(image.bytes(), ".vostc"));
    }
  }
}

TEST(ElfLayout, EveryClassAndByteOrderIsRead) {
  for (bool is64 : {false, true}) {
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::string(is64 ? "64" : "32") + (big ? " big" : " little"));
      Image image;
      image.is64 = is64;
      image.big = big;
      image.segments = {{0, 0x300}, {0x300, 0x200}};
      // Section 2 is no-bits and runs far past the file's end, which must not count as a fault.
      image.sections = {{0, 0, 0}, {0x300, 0x200}, {0x500, 0x1000, 8}};
      // The end of all headers: 0x100 plus two program and three section headers. It must lie
      // before 0x500, so the faults below come from the extents alone.
      const std::size_t end = 0x100 + 2 * (is64 ? 56 : 32) + 3 * (is64 ? 64 : 40);
      image.file_size = 0x500;
      ASSERT_LT(end, image.file_size);
      EXPECT_EQ(elf_layout_fault(image.bytes()), std::nullopt);

      // 0x300 + 0x201 = 1281, one byte past a file of 1280 bytes.
      image.segments[1].size = 0x201;
      EXPECT_EQ(elf_layout_fault(image.bytes()),
                "its segment 1 ends at byte 1281, past the end of the file "
                "(1280 bytes)");
      image.segments[1].size = 0x200;
      // Moved one byte on, section 1 ends at 0x301 + 0x200 = 1281.
      image.sections[1].offset = 0x301;
      EXPECT_EQ(elf_layout_fault(image.bytes()),
                "its section 1 ends at byte 1281, past the end of the file "
                "(1280 bytes)");
    }
  }
}

TEST(ElfLayout, FindsWhatLiesPastTheEnd) {
  const std::string full = [] {
    Image image;
    image.segments = {{0, 0x400}};
    image.sections = {{0, 0, 0}, {0x200, 0x100}};
    return image.bytes();
  }();
  Image huge;
  // No sections, so only the program headers are checked; offset 0x10 plus UINT64_MAX bytes cannot
  // be formed in 64 bits.
  huge.segments = {{0x10, UINT64_MAX}};
  Image wrapped;
  wrapped.segments = {{0, 0x100}};
  wrapped.sections = {{0, 0, 0}};
  std::string wrapped_bytes = wrapped.bytes();
  // Raw 64-bit little-endian header fields: 0xffff entries of 0xffff bytes from just below 2^64.
  // The table check must see their end as wrapping, not as a small number.
  wrapped.put(wrapped_bytes, 60, 0xffff, 2);  // shnum
  wrapped.put(wrapped_bytes, 58, 0xffff, 2);  // shentsize
  wrapped.put(wrapped_bytes, 40, UINT64_MAX - 0x1000, 8);  // shoff
  Image many;
  many.segments = {{0, 0x100}};
  many.sections = {{0, 0, 0}, {0x100, 0x100}, {0x200, 0x700}};
  // The header's count is 0 and the real count, 3, sits in the first section header. Section 2
  // ends at 0x900 = 2304 in a file of 0x8ff = 2303 bytes, which is only caught when the real count
  // is used.
  many.many_sections = true;
  many.file_size = 0x8ff;
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> fault;
  } cases[] = {
      {"not ELF", "#!/bin/sh\n", std::nullopt},
      {"whole", full, std::nullopt},
      // 0x100 + 56 + 2 * 64 = 440 bytes of headers.
      {"cut in the section headers", full.substr(0, 439),
       "its section header table ends at byte 440, past the end of the file "
       "(439 bytes)"},
      {"cut in a segment", full.substr(0, 0x3ff),
       "its segment 0 ends at byte 1024, past the end of the file (1023 "
       "bytes)"},
      {"cut in the header", full.substr(0, 40),
       "its ELF header ends at byte 64, past the end of the file (40 bytes)"},
      {"cut in the identification", full.substr(0, 6),
       "its ELF identification ends at byte 16, past the end of the file (6 "
       "bytes)"},
      {"bad class", std::string("\177ELF\3\1", 6) + std::string(58, '\0'),
       "its ELF class byte is 3, neither 32 nor 64 bit"},
      {"bad byte order", std::string("\177ELF\2\7", 6) + std::string(58, '\0'),
       "its ELF byte order byte is 7, neither little nor big endian"},
      {"a segment of 2^64 bytes", huge.bytes(), "its segment 0 lies beyond any file"},
      {"a section table past 2^64", wrapped_bytes,
       "its section header table lies beyond any file"},
      // 0x100 + 56: the first section header, which holds the count.
      {"cut before the count of sections", many.bytes().substr(0, 350),
       "its first section header ends at byte 376, past the end of the file "
       "(350 bytes)"},
      {"more sections than the header counts", many.bytes(),
       "its section 2 ends at byte 2304, past the end of the file (2303 "
       "bytes)"},
  };
  // Each case is traced under its name, so a failed expectation shows which file it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(elf_layout_fault(c.bytes), c.fault);
  }
}

// The region must lie inside one loaded segment that is not writable, in
// every class and byte order.
TEST(ElfLayout, TheRegionLiesInOneLoadedReadOnlySegment) {
  for (bool is64 : {false, true}) {
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::string(is64 ? "64" : "32") + (big ? " big" : " little"));
      Image image;
      image.is64 = is64;
      image.big = big;
      // Segment 0 lacks the writable bit (flags 5), segment 1 has it (flags 6), and segment 2 has
      // type 4 in place of the loaded type 1.
      image.segments = {{0, 0x300, 1, 5}, {0x300, 0x200, 1, 6}, {0x500, 0x100, 4, 4}};
      image.file_size = 0x700;
      const std::string bytes = image.bytes();
      const std::string in_none =
          "its manifest region (bytes 1536 to 1600) lies in no loaded read-only "
          "segment";
      struct Case {
        std::size_t offset;
        std::uint32_t capacity;
        std::optional<std::string> fault;
      } cases[] = {
          {0x200, 0x100, std::nullopt},  // the end of the first segment
          {0x2c0, 0x80,                  // across two
           "its manifest region (bytes 704 to 832) lies in no loaded read-only segment"},
          {0x380, 0x40,  // writable
           "its manifest region (bytes 896 to 960) lies in no loaded read-only segment"},
          {0x500, 0x40,  // not loaded
           "its manifest region (bytes 1280 to 1344) lies in no loaded read-only segment"},
          {0x600, 0x40, in_none},  // appended after every segment
      };
      for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // 0x200 + 0x100 ends exactly at segment 0's end, 0x300, and is accepted; 0x2c0 + 0x80
        // straddles 0x300 and fits in neither segment.
        EXPECT_EQ(launcher_layout_fault(bytes, c.offset, c.capacity), c.fault);
      }
      // Cutting the file before segment 2's end at 0x600 makes the layout check fail first,
      // whatever region is asked for.
      EXPECT_EQ(launcher_layout_fault(bytes.substr(0, 0x5ff), 0x200, 0x100),
                "cut short or damaged: its segment 2 ends at byte 1536, past the "
                "end of the file (1535 bytes)");
    }
  }
  EXPECT_EQ(launcher_layout_fault("#!/bin/sh\n", 0, 8),
            "not a launcher (not an ELF, PE or Mach-O executable)");
}

}  // namespace
}  // namespace vostc::toolkit
