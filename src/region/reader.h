// The one reader of a manifest region, for the launcher (in place, with no
// C++ library) and for both tools (which copy what it gives). What it
// refuses, every one of them refuses, in the same words.
//
// A region is accepted only when all of this holds (format.h gives the
// layout):
//   - it begins with the magic, of version kRegionVersion;
//   - its capacity is at least its header and lies inside the given bytes,
//     and its body length inside the capacity;
//   - every operation and field lies inside the body, each operation has
//     a known opcode, exactly its number of fields and zero reserved bytes;
//   - each field's slots begin in rising order, do not overlap, lie inside
//     its text, and hold the recorded store where one is recorded;
//   - no field holds a NUL byte, inside its slots too (a store written in
//     place and padded with NUL bytes would end every path at its store),
//     and each ends in one;
//   - the slot length is the placeholder's with no recorded store, or the
//     recorded store's length; the store itself has no slots;
//   - the operations end exactly at the body's end.
// That the file holds one region is the file's property, not the
// region's: the launcher reads its own at a fixed place. The tools check
// it (codec.h), refusing a file with a second magic anywhere, inside the
// region's fields too ("more than one manifest region"). The bytes from the
// body's end to the capacity are the tools' to fill with zero bytes; the
// launcher never reads them, so neither does this reader, and the tools
// check them too.
//
//   a fresh launcher's region                  => accepted, no operation
//   the op count one lower than the ops held   => "N bytes after the last
//                                                 operation"
//   capacity patched past the given bytes      => "capacity C runs past the
//                                                 end of the N bytes that
//                                                 hold it"
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "base/bytes.h"
#include "region/format.h"
#include "region/operation.h"

namespace vostc::region {

// What is wrong with a region, in words, in a buffer of its own: building
// it allocates nothing.
class Fault {
 public:
  Fault& operator<<(Bytes text);
  Fault& operator<<(uint64_t n);
  Bytes text() const { return {text_, size_}; }

 private:
  char text_[192];
  size_t size_ = 0;
};

// The little-endian unsigned 32-bit number at `p`.
inline uint32_t load32(const char* p) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Whether the 16 bytes at `p` are the region's magic. The comparison is
// made without the magic whole in the program, so that a tool's own file
// holds no region for anyone to find.
bool is_magic(const char* p);
// Writes the magic's 16 bytes at `p`, likewise.
void write_magic(char* p);

// A field where it stands in the region.
struct FieldView {
  Bytes text;           // followed there by its NUL byte
  const char* slots;    // slot_count little-endian u32 offsets into text
  uint32_t slot_count;

  uint32_t slot(uint32_t i) const { return load32(slots + 4 * static_cast<size_t>(i)); }
};

// A region read_region accepted.
struct RegionView {
  uint32_t capacity;     // bytes, header included
  uint32_t slot_length;
  FieldView store;       // recorded by vostc-relocate; empty text if none
  uint32_t op_count;
  const char* ops;       // the first operation's bytes
};

// Reads the region whose magic begins `bytes`, which run to the end of
// what may hold it: the section the launcher is built with, which the
// launcher hands over whole and the tools find in a launcher's file.
// True with `region` filled, or false with `fault` saying what is wrong.
bool read_region(Bytes bytes, RegionView& region, Fault& fault);

// The operations of a region read_region accepted, in order; reads no
// further than it checked.
class OpReader {
 public:
  explicit OpReader(const RegionView& region) : at_(region.ops) {}
  // The next operation, with `views` (when given) set to its fields' views.
  Operation next(FieldView* views = nullptr);

 private:
  const char* at_;
};

}  // namespace vostc::region
