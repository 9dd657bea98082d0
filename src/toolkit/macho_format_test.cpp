/*
 * Tests launcher_region on Mach-O images from the MachoImage fixture, thin and universal. Each
 * case damages one field at a time and compares the whole message the fault produces; an accepted
 * file gives an empty string.
 */
#include "toolkit/launcher_layout.h"

#include <gtest/gtest.h>

#include "support/macho_fixture.h"
#include "toolkit/tool_error.h"

namespace vostc::toolkit {
namespace {


using testing::MachoImage;

// Writes v little-endian over four bytes, as the thin header and load commands are read.
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// Turns launcher_region's outcome into a string: empty when it succeeds, otherwise the ToolError
// text, which carries the name L as its prefix.
std::string layout_fault(const std::string& bytes) {
  try {
    launcher_region(bytes, "L");
    return "";
  } catch (const ToolError& error) {
    return error.what();
  }
}

TEST(MachoLayout, ThinFilesSoundDamagedAndMisplaced) {
  const std::string good = MachoImage().bytes();
  std::string cut_commands = good.substr(0, 300);
  std::string cut_linkedit = good.substr(0, good.size() - 1);
  std::string bad_cmdsize = good;
  // Load command 0 takes 152 bytes after the 32-byte header, so byte 32 + 152 + 4 is load command
  // 1's cmdsize.
  put32(bad_cmdsize, 32 + 152 + 4, 4);
  std::string thirty_two = good;
  put32(thirty_two, 0, 0xfeedface);
  std::string library = good;
  put32(library, 12, 6);
  std::string huge_segment = good;
  // Bytes 40 to 47 of load command 1 hold its fileoff. Setting both halves makes past_end's
  // overflow guard fire, so the message says "lies beyond any file" rather than an end byte.
  put32(huge_segment, 32 + 152 + 40, 0xffffffff);  // fileoff: 2^64 - 1
  put32(huge_segment, 32 + 152 + 44, 0xffffffff);
  const struct {
    const char* name;
    std::string bytes, fault;
  } cases[] = {
      {"as built", good, ""},
      {"in __DATA", MachoImage{.region_in_data = true}.bytes(),
       "L: its manifest region (bytes 16640 to 17664) lies in no read-only segment"},
      {"cut in its load commands", cut_commands,
       "L: cut short or damaged: its load commands ends at byte 344, past the end "
       "of the file (300 bytes)"},
      {"cut in __LINKEDIT", cut_linkedit,
       "L: cut short or damaged: its segment __LINKEDIT ends at byte 20736, past "
       "the end of the file (20735 bytes)"},
      {"a load command of 4 bytes", bad_cmdsize,
       "L: cut short or damaged: its load command 1 has a size of 4 bytes, which "
       "does not fit the load commands"},
      {"a segment past any file", huge_segment,
       "L: cut short or damaged: its segment __DATA lies beyond any file"},
      {"32-bit", thirty_two, "L: a 32-bit Mach-O file, which no launcher is"},
      {"a library", library, "L: a Mach-O file of type 6, not an executable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layout_fault(c.bytes), c.fault);
  }
}

TEST(MachoLayout, UniversalFilesAreCheckedSliceBySlice) {
  const std::string arm = MachoImage().bytes();
  const std::string intel = MachoImage{.cpu = testing::kX86_64}.bytes();
  const std::string both = testing::universal({arm, intel});
  const region::Region region = launcher_region(both, "L");
  // The first slice starts at 0x4000, so its region's file offset is that start plus the region's
  // offset inside the image.
  EXPECT_EQ(region.offset, 0x4000 + testing::kImageRegionOffset);
  EXPECT_EQ(slice_region_offsets(both),
            (std::vector<std::size_t>{0x4000 + testing::kImageRegionOffset,
                                      0x8000 + 0x4000 + testing::kImageRegionOffset}));

  // Writing a region with another store and slot length into the x86_64 image makes its encoded
  // body differ from the arm64 slice's.
  std::string other = intel;
  region::Region changed;
  changed.offset = testing::kImageRegionOffset;
  changed.capacity = testing::kImageRegionCapacity;
  changed.store = "/s";
  changed.slot_length = 2;
  region::write_region(other, changed);
  std::string mislabelled = both;
  // Byte 3 of the second fat_arch entry, at 8 + 20, is the low byte of its big-endian cputype.
  mislabelled[8 + 20 + 3] = 0x0c;  // the second entry says arm64
  // Cutting 0x4000 bytes leaves 65536, while the x86_64 slice starts at 0x8000 + 0x4000 = 49152
  // and ends at 69888. Zeroing bytes 4 to 7 sets the slice count to 0.
  const struct {
    const char* name;
    std::string bytes, fault;
  } cases[] = {
      {"different manifests", testing::universal({arm, other}),
       "L: its slices hold different manifests"},
      {"cut in the second slice", both.substr(0, both.size() - 0x4000),
       "L: cut short or damaged: its x86_64 slice ends at byte 69888, past the end "
       "of the file (65536 bytes)"},
      {"a slice of another CPU", mislabelled, "L: its arm64 slice holds code for x86_64"},
      {"a region in __DATA", testing::universal({arm, MachoImage{.cpu = testing::kX86_64,
                                                                 .region_in_data = true}.bytes()}),
       "L: its x86_64 slice: its manifest region (bytes 16640 to 17664) lies in no "
       "read-only segment"},
      {"no slice", both.substr(0, 4) + std::string(4, '\0') + both.substr(8),
       "L: a universal file with no slice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layout_fault(c.bytes), c.fault);
  }
}

}  // namespace
}  // namespace vostc::toolkit
