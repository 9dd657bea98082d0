/*
 * Tests the region codec by writing sample regions into a small stand-alone file and reading them
 * back with find_region: five bytes come before each region and "tail" after it. The round-trip
 * tests compare every decoded field. The byte-level tests pin down the little-endian header, the
 * body layout and the zero fill. The error table damages one value at a time, either by poking a
 * 32-bit number at a known offset or by encoding a changed sample, and expects the exact message.
 * The table's offsets follow from the sample's layout: a 32-byte header, a 13-byte preamble for
 * the empty store, then the first operation.
 */
#include "region/codec.h"

#include <gtest/gtest.h>

#include <functional>

namespace vostc::region {
namespace {

// One slot's worth of text. The default slot length, kPlaceholderLength, is the 86 that the header
// tests expect.
const std::string P(kPlaceholderLength, '_');
const std::string kMagic(kRegionMagic, sizeof kRegionMagic);
// The length of the "\177ELF\1" prefix that file_with puts before the region.
constexpr std::size_t kAt = 5;  // where the region starts in the sample files

// The counterpart of put32 for building expected bytes: least significant byte first.
std::string le(std::uint32_t n) {
  return {static_cast<char>(n), static_cast<char>(n >> 8),
          static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}

// Replaces four bytes in place, so the file keeps its size.
void poke32(std::string& file, std::size_t at, std::uint32_t n) {
  file.replace(at, 4, le(n));
}

// The slot offsets follow from the 86-byte placeholder. In the Set value the second P starts after
// P and "/bin:", at 86 + 5 = 91. In the AddFlag text it starts after the 7 bytes of "--root=". The
// Target text is 86 + 6 = 92 bytes long.
Region sample() {
  Region r;
  r.offset = kAt;
  r.capacity = 1024;
  r.ops = {
      {Op::Target, {{P + "/bin/t", {0}}}},
      {Op::Set, {{"PATH", {}}, {P + "/bin:" + P + "/sbin:$PATH", {0, 91}}}},
      {Op::Prefix, {{"X", {}}, {":", {}}, {"a b", {}}}},
      {Op::Argv0Invoked, {}},
      {Op::AddFlag, {{"--root=" + P, {7}}}},
  };
  return r;
}

// `region` written into a file with other bytes before and after it.
std::string file_with(const Region& region) {
  // write_region overwrites all `capacity` 'x' bytes with the header, the body and the zero fill;
  // only the prefix and "tail" stay.
  std::string file = "\177ELF\1" + std::string(region.capacity, 'x') + "tail";
  write_region(file, region);
  return file;
}

// Sizes are checked with ASSERT, so a mismatch stops the test before an index runs past the
// shorter list; SCOPED_TRACE names the operation that differs.
void expect_same(const Region& got, const Region& want) {
  EXPECT_EQ(got.offset, want.offset);
  EXPECT_EQ(got.capacity, want.capacity);
  EXPECT_EQ(got.slot_length, want.slot_length);
  EXPECT_EQ(got.store, want.store);
  ASSERT_EQ(got.ops.size(), want.ops.size());
  for (std::size_t i = 0; i < got.ops.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got.ops[i].op, want.ops[i].op);
    ASSERT_EQ(got.ops[i].fields.size(), want.ops[i].fields.size());
    for (std::size_t f = 0; f < got.ops[i].fields.size(); ++f) {
      EXPECT_EQ(got.ops[i].fields[f].text, want.ops[i].fields[f].text);
      EXPECT_EQ(got.ops[i].fields[f].slots, want.ops[i].fields[f].slots);
    }
  }
}

TEST(RegionCodec, ReadsBackWhatItWrites) {
  Region relocated = sample();
  relocated.store = "/opt/a b";
  // A relocated region: the slot length equals the 8-byte store "/opt/a b", and in the Suffix
  // value the second slot follows "/opt/a b:" at 9.
  relocated.slot_length = 8;
  relocated.ops = {{Op::Target, {{"/opt/a b/bin/t", {0}}}},
                   {Op::Suffix, {{"P", {}}, {"", {}}, {"/opt/a b:/opt/a b", {0, 9}}}}};
  Region empty = sample();
  empty.ops.clear();
  Region full = sample();
  // The capacity is exactly the header plus the body, so no zero tail is left to check.
  full.capacity = static_cast<std::uint32_t>(kHeaderBytes + encode_body(full).size());
  Region every_op = sample();
  every_op.ops.clear();
  // Codes rise from 1 until field_count gives a negative count for an unknown code, so each known
  // operation is encoded once, with as many fields as it takes.
  for (int code = 1; field_count(code) >= 0; ++code)
    every_op.ops.push_back(
        {static_cast<Op>(code), std::vector<Field>(field_count(code), Field{"f", {}})});
  // Each shape must read back equal, with the bytes before and after the region untouched.
  for (const Region& r : {sample(), relocated, empty, full, every_op}) {
    SCOPED_TRACE(encode_body(r).size());
    const std::string file = file_with(r);
    EXPECT_EQ(file.substr(0, kAt), "\177ELF\1");
    EXPECT_EQ(file.substr(kAt + r.capacity), "tail");
    expect_same(find_region(file), r);
  }
}

// The region a launcher is built with: the header of an empty manifest and
// zero bytes to its capacity.
TEST(RegionCodec, ReadsTheEmptyRegionOfAFreshLauncher) {
  // A fresh launcher: version 1, capacity 64, body length 13, slot length 86, and a body of zero
  // bytes. Those 13 bytes read as an empty store field (4 + 4 + 1) and an op count of zero (4).
  const std::string file = "head" + kMagic + le(1) + le(64) + le(13) + le(86) +
                           std::string(64 - 32, '\0') + "tail";
  Region r = find_region(file);
  EXPECT_EQ(r.offset, 4u);
  EXPECT_EQ(r.capacity, 64u);
  EXPECT_EQ(r.slot_length, 86u);
  EXPECT_EQ(r.store, "");
  EXPECT_TRUE(r.ops.empty());
}

TEST(RegionCodec, WritesLittleEndianAndClearsTheRestOfTheRegion) {
  // The five-op sample is written first and a one-op region over it, so the zero fill must erase
  // the longer old body.
  std::string file = file_with(sample());
  Region small = sample();
  small.ops = {{Op::Chdir, {{"/d", {}}}}};
  write_region(file, small);
  // Expected body: the empty store (0, 0, NUL), op count 1, Chdir's opcode 0x0c with one field and
  // two reserved zeros, then text length 2, no slots, "/d" and its NUL. That makes 9 + 4 + 4 + 11
  // = 28 bytes.
  const std::string body = std::string(le(0) + le(0)) + '\0' + le(1) + "\x0c\x01" +
                           std::string(2, '\0') + le(2) + le(0) + "/d" + '\0';
  EXPECT_EQ(file.substr(kAt, kHeaderBytes + body.size()),
            kMagic + le(1) + le(1024) + le(body.size()) + le(86) + body);
  EXPECT_EQ(file.substr(kAt + kHeaderBytes + body.size()),
            std::string(1024 - kHeaderBytes - body.size(), '\0') + "tail");
}

TEST(RegionCodec, RefusesAManifestLargerThanTheRegion) {
  Region r = sample();
  const std::uint32_t needs = kHeaderBytes + encode_body(r).size();
  // Three bytes short, which the message must state as 3.
  r.capacity = needs - 3;
  std::string file(r.capacity + kAt, 'x');
  const std::string before = file;
  try {
    write_region(file, r);
    ADD_FAILURE() << "accepted";
  } catch (const RegionError& e) {
    EXPECT_EQ(e.what(), "the manifest needs 3 bytes more than the launcher's "
                        "region of " + std::to_string(r.capacity) +
                        " bytes holds; shorten it, or build a launcher with a "
                        "larger region (-DVOSTC_REGION_CAPACITY=BYTES) and make "
                        "it from that with --launcher");
  }
  // The capacity check comes before any write, so the file must be byte for byte as it was.
  EXPECT_EQ(file, before);
}

// A store written over the slots in place and padded with NUL bytes would
// end every path at the store where the launcher hands it to the system:
// inside a slot a NUL byte is damage as anywhere else.
TEST(RegionCodec, RefusesNulBytesInsideASlot) {
  Region r = find_region(file_with(sample()));
  Field& field = r.ops[0].fields[0];
  ASSERT_FALSE(field.slots.empty());
  // 86 bytes in all, the length of one slot: "/s" and 84 NUL bytes, placed over the Target's slot
  // at 0.
  std::string padded = "/s";
  padded.append(84, '\0');
  field.text.replace(field.slots[0], 86, padded);
  std::string file = file_with(sample());
  // write_region does not look inside the text, so only the reader can refuse this.
  write_region(file, r);
  try {
    find_region(file);
    ADD_FAILURE() << "read";
  } catch (const RegionError& e) {
    EXPECT_STREQ(e.what(), "damaged manifest region: operation 1 has a field "
                           "holding a NUL byte");
  }
}

TEST(RegionCodec, NamesWhatIsWrongWithARegion) {
  const std::size_t h = kAt;              // header
  // The first operation comes 32 header bytes plus 13 body bytes in: the empty store field's 9
  // bytes and the 4-byte op count.
  const std::size_t op1 = kAt + 32 + 13;  // first operation
  // Makes a factory for a fresh sample file with one little-endian 32-bit value overwritten at
  // `at`.
  auto poked = [](std::size_t at, std::uint32_t n) {
    return [=] {
      std::string f = file_with(sample());
      poke32(f, at, n);
      return f;
    };
  };
  // Makes a factory for a file written from a changed sample, for damage that only a well-formed
  // encoding can carry.
  auto encoded = [](std::function<void(Region&)> change) {
    return [=] {
      Region r = sample();
      change(r);
      return file_with(r);
    };
  };
  const std::string body_length = std::to_string(encode_body(sample()).size());
  // Some values used in the table: a capacity of 1030 runs past the 1028 bytes from the magic to
  // the file's end (1024 plus "tail"). A body length of 993 exceeds the 1024 − 32 = 992 bytes
  // after the header. The first operation's four header bytes are poked as one number, so 0x0201
  // reads as opcode 1 with 2 fields, and 0x01000101 sets the last reserved byte.
  struct Case {
    std::function<std::string()> file;
    std::string message;
  } cases[] = {
      {[] { return std::string("\177ELF no region here"); },
       "not a launcher (no manifest region)"},
      {[] { return file_with(sample()) + kMagic; }, "more than one manifest region"},
      // The launcher reads its own region wherever a field holds a magic;
      // the tools see two regions in the file.
      {[] {
         Region r = sample();
         r.ops[2].fields[2].text = "/" + kMagic.substr(0, kMagic.size() - 1);
         return file_with(r);
       },
       "more than one manifest region"},
      // What the launcher never reads, the tools check: a capacity patched
      // past the region takes in other bytes.
      {[] {
         std::string f = file_with(sample());
         // The region's last byte, inside the zero tail after the body: the launcher's reader
         // accepts it, and only the tools' tail check refuses it.
         f[kAt + 1023] = 'x';
         return f;
       },
       "its manifest region's capacity (1024 bytes) takes in bytes that are not "
       "zero after its body; a capacity changed by hand?"},
      {poked(h + 16, 2), "damaged manifest region: version 2, not 1"},
      {[] { return file_with(sample()).substr(0, kAt + 31); },
       "damaged manifest region: its header is cut short"},
      {poked(h + 20, 31), "damaged manifest region: capacity 31 is smaller than its header"},
      {poked(h + 20, 1030),
       "damaged manifest region: capacity 1030 runs past the end of the 1028 "
       "bytes that hold it"},
      {poked(h + 24, 1024 - 31),
       "damaged manifest region: body length 993 exceeds the capacity of 1024 bytes"},
      {poked(h + 24, 20), "damaged manifest region: operation 1 is cut short"},
      {poked(h + 24, 4), "damaged manifest region: the store is cut short"},
      {poked(h + 28, 85), "damaged manifest region: slot length 85 for no recorded store"},
      {encoded([](Region& r) { r.store = "/s"; }),
       "damaged manifest region: slot length 86 for a store of 2 bytes"},
      {poked(op1 - 4, 6), "damaged manifest region: operation 6 is cut short"},
      {poked(op1 - 4, 4),
       "damaged manifest region: " +
           std::to_string(4 + 4 + 4 + 4 + 93 + 1) +
           " bytes after the last operation"},
      {poked(op1, 0x0100), "damaged manifest region: operation 1 has the unknown opcode 0"},
      {poked(op1, 0x0140), "damaged manifest region: operation 1 has the unknown opcode 64"},
      {poked(op1, 0x0201), "damaged manifest region: operation 1 (opcode 1) has 2 fields, not 1"},
      {poked(op1, 0x01000101), "damaged manifest region: operation 1 has nonzero reserved bytes"},
      {poked(op1 + 12, 92 - 85),
       "damaged manifest region: operation 1 has a slot at 7 past the end of "
       "its text of 92 bytes"},
      {poked(op1 + 12, 0xfffffff0u),
       "damaged manifest region: operation 1 has a slot at 4294967280 past the "
       "end of its text of 92 bytes"},
      {poked(op1 + 8, 0x40000000u), "damaged manifest region: operation 1 is cut short"},
      {poked(op1 + 4, 0xffffffffu), "damaged manifest region: operation 1 is cut short"},
      {poked(op1 + 16 + 92, 0x01),
       "damaged manifest region: operation 1 has a field without its NUL byte"},
      {encoded([](Region& r) { r.ops[1].fields[1].slots = {0, 85}; }),
       "damaged manifest region: operation 2 has slots out of order or overlapping"},
      {encoded([](Region& r) { r.ops[1].fields[1].slots = {91, 0}; }),
       "damaged manifest region: operation 2 has slots out of order or overlapping"},
      {encoded([](Region& r) { r.ops[2].fields[2].text = std::string("a\0b", 3); }),
       "damaged manifest region: operation 3 has a field holding a NUL byte"},
  };
  // Within the first operation, the text length is at op1 + 4, the slot count at op1 + 8, the
  // first slot at op1 + 12 and the text at op1 + 16. The 92-byte Target text puts its NUL at op1 +
  // 108, and a slot at 7 would end at 93. With an op count of 4, the fifth operation's 4 + 4 + 4 +
  // 4 + 93 + 1 bytes are left over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Each case builds its file afresh, and the whole message is compared, so any change in the
    // reader's wording shows here.
    try {
      find_region(c.file());
      ADD_FAILURE() << "accepted";
    } catch (const RegionError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace vostc::region
