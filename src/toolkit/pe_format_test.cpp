/*
 * Builds small PE32+ images byte by byte and checks pe_layout_fault's message for each fault,
 * pe_section's lookup by name and its size rule, and that bytes without both the MZ and PE
 * signatures are left alone. Each case changes one field or the size of a default image.
 */
#include "toolkit/executable_formats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vostc::toolkit {
namespace {

struct Section {
  const char* name;
  std::uint32_t raw_at, raw_size, virtual_size, flags;
};

constexpr std::uint32_t kText = 0x60000020;   // code, read, execute
constexpr std::uint32_t kRdata = 0x40000040;  // initialised, read
constexpr std::uint32_t kData = 0xC0000040;   // initialised, read, write
constexpr std::uint32_t kBss = 0xC0000080;    // uninitialised, read, write

// A small PE32+ file: DOS header, PE header at 0x80, the optional header,
// the section table, then the sections' bytes.
struct Image {
  // In the file .text spans 0x400..0x600, .rdata 0x600..0xA00 and .data 0xA00..0xC00; .bss has no
  // file bytes.
  std::vector<Section> sections = {{".text", 0x400, 0x200, 0x1F0, kText},
                                   {".rdata", 0x600, 0x400, 0x400, kRdata},
                                   {".data", 0xA00, 0x200, 0x200, kData},
                                   {".bss", 0, 0, 0x1000, kBss}};
  std::uint16_t magic = 0x20B;
  std::uint32_t headers_size = 0x400;
  std::size_t file_size = 0xC00;

  std::string bytes() const {
    // Laid out whole, then cut to the file's size.
    std::string b(file_size > 0xC00 ? file_size : 0xC00, '\0');
    b.replace(0, 2, "MZ");
    // The PE header sits at 0x80, so the file header is at 0x84, the optional header at 0x98, and
    // the section table at 0x98 + 240 = 392.
    put(b, 0x3C, 0x80, 4);
    b.replace(0x80, 4, std::string("PE\0\0", 4));
    put(b, 0x84, 0x8664, 2);
    put(b, 0x86, sections.size(), 2);
    put(b, 0x94, 240, 2);  // the optional header's size
    put(b, 0x98, magic, 2);
    put(b, 0x98 + 60, headers_size, 4);
    std::size_t at = 0x98 + 240;
    for (const Section& s : sections) {
      b.replace(at, std::string(s.name).size(), s.name);
      put(b, at + 8, s.virtual_size, 4);
      put(b, at + 16, s.raw_size, 4);
      put(b, at + 20, s.raw_at, 4);
      put(b, at + 36, s.flags, 4);
      at += 40;
    }
    b.resize(file_size);
    return b;
  }
  static void put(std::string& b, std::size_t at, std::uint64_t v, int n) {
    // Writes n bytes, lowest first.
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  }
};

TEST(PeLayout, Faults) {
  struct Case {
    const char* what;
    Image image;
    std::size_t region_at = 0x640, region_size = 0x100;
    const char* fault;  // null: sound
  };
  std::vector<Case> cases;
  cases.push_back({"sound, the region in .rdata", {}, 0x640, 0x100, nullptr});
  // Filling .rdata exactly touches .text and .data only at their edges, which is no overlap.
  cases.push_back({"the region fills .rdata", {}, 0x600, 0x400, nullptr});
  Image cut;
  cut.file_size = 0x900;
  // At 2304 bytes .text still fits, but .rdata would end at 0xA00 = 2560.
  cases.push_back({"cut short", cut, 0x640, 0x100,
                   "section .rdata ends at byte 2560, past the end of the file "
                   "(2304 bytes)"});
  Image headers_cut;
  headers_cut.file_size = 0x100;
  // 256 bytes cut the optional header, which would end at 0x98 + 240 = 392.
  cases.push_back({"cut in the optional header", headers_cut, 0x40, 0x10,
                   "the optional header ends at byte 392, past the end of the "
                   "file (256 bytes)"});
  Image big_headers;
  big_headers.headers_size = 0x10000;
  cases.push_back({"headers larger than the file", big_headers, 0x640, 0x100,
                   "the header block ends at byte 65536, past the end of the file "
                   "(3072 bytes)"});
  cases.push_back({"the region in .data", {}, 0xA40, 0x100,
                   "the manifest region lies in section .data, which is "
                   "writable"});
  // Region 0x900..0xB00 starts in .rdata but runs past its end at 0xA00.
  cases.push_back({"the region across two sections", {}, 0x900, 0x200,
                   "the manifest region is not wholly inside section .rdata"});
  Image short_rdata;
  short_rdata.sections[1].virtual_size = 0x300;
  // A virtual size of 0x300 maps .rdata only up to 0x900, so 0x880..0x980 reaches past it though
  // it lies within the raw bytes.
  cases.push_back({"the region past what the loader maps", short_rdata, 0x880,
                   0x100,
                   "the manifest region is not wholly inside section .rdata"});
  Image code;
  // Code flags set neither the writable nor the initialised-data bit, so the second flag check is
  // the one that fails.
  code.sections[1].flags = 0x60000020;
  cases.push_back({"the region in code", code, 0x640, 0x100,
                   "the manifest region lies in section .rdata, which holds "
                   "no initialised data"});
  // 0x100..0x110 lies in the headers; .bss, with no file bytes, is skipped rather than matched.
  cases.push_back({"the region in the headers", {}, 0x100, 0x10,
                   "the manifest region lies in no section"});
  Image pe32;
  pe32.magic = 0x10B;
  cases.push_back({"PE32", pe32, 0x640, 0x100,
                   "not a PE32+ (64-bit) executable"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = c.image.bytes();
    ASSERT_TRUE(is_pe(bytes));
    const auto fault = pe_layout_fault(bytes, c.region_at, c.region_size);
    if (c.fault == nullptr) {
      EXPECT_FALSE(fault) << *fault;
    } else {
      ASSERT_TRUE(fault);
      EXPECT_EQ(*fault, c.fault);
    }
  }
}

// A section is found by its name in the table, its size what the loader
// maps of it from the file.
TEST(PeLayout, FindsASectionByItsName) {
  Image image;
  // Its size is the smaller of raw 0x200 and virtual 0x110; pe_section reads only the table, so
  // sharing file bytes with .rdata does not matter.
  image.sections.push_back({".vostc", 0x800, 0x200, 0x110, kRdata});
  const std::string bytes = image.bytes();
  const auto found = pe_section(bytes, ".vostc");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->offset, 0x800u);
  EXPECT_EQ(found->size, 0x110u);
  EXPECT_EQ(pe_section(bytes, ".rdata")->size, 0x400u);
  // Names match whole, so a prefix finds nothing.
  EXPECT_FALSE(pe_section(bytes, ".vost"));
  EXPECT_FALSE(pe_section(Image{}.bytes(), ".vostc"));
  // A table that runs past the file is not read.
  EXPECT_FALSE(pe_section(bytes.substr(0, 0x98 + 240 + 40), ".rdata"));
}

TEST(PeLayout, OtherFormatsAreNotItsConcern) {
  std::string elf = "\177ELF" + std::string(200, '\0');
  std::string mz_only = "MZ" + std::string(200, '\0');  // no PE header
  // At 0x82 bytes, MZ and the pointer to 0x80 are present, but the signature would end at 0x84.
  std::string pointer_past_end = Image{}.bytes().substr(0, 0x82);
  for (const std::string& bytes : {elf, mz_only, pointer_past_end}) {
    EXPECT_FALSE(is_pe(bytes));
    EXPECT_FALSE(pe_layout_fault(bytes, 0, 16));
  }
}

}  // namespace
}  // namespace vostc::toolkit
