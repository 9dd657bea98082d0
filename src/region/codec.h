// The manifest region as the tools see it: found in a launcher file's
// bytes, decoded into operations, and encoded back in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "region/format.h"

namespace vostc::region {

// A field's text and where its store slots are in it.
struct Field {
  std::string text;
  std::vector<std::uint32_t> slots;  // offsets into text, rising
};

struct OwnedOperation {
  Op op;
  std::vector<Field> fields;  // as many as field_count(op)
};

struct Region {
  std::size_t offset = 0;        // of the magic in the file
  std::uint32_t capacity = 0;    // bytes, header included
  std::uint32_t slot_length = kPlaceholderLength;
  std::string store;             // recorded by vostc-relocate; empty if none
  std::vector<OwnedOperation> ops;
};

// A file that holds no region, more than one, or one that cannot be read.
class RegionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The region of `file` that the launcher reads: the `size` bytes at
// `offset`, the section its build put the region in (toolkit/launcher_layout.h
// finds it), read by region/reader.h, the launcher's own reader, from those
// bytes alone. Throws RegionError: "more than one manifest region" (a magic
// anywhere else in the file), "its manifest region's capacity (C bytes)
// takes in bytes that are not zero after its body; ..." (two checks of the
// file the launcher cannot make), or "damaged manifest region: WHAT", WHAT
// in the words the launcher stops with ("damaged launch manifest: WHAT").
Region read_region_at(std::string_view file, std::size_t offset,
                      std::size_t size);

// The region at the first magic of `file`, bytes with no executable around
// them (a region on its own, as tests and fuzz targets build one), read as
// read_region_at reads it with the rest of the file for its section.
// Throws RegionError "not a launcher (no manifest region)" when there is no
// magic, or as read_region_at.
Region find_region(std::string_view file);

// Whether `file` holds the region's magic anywhere: a launcher, whole or
// damaged, rather than some other file.
bool holds_magic(std::string_view file);

// The bytes of the region's body (store, op count, ops).
std::string encode_body(const Region& region);

// Writes `region` over the region at region.offset in `file`: the header
// (magic, version, capacity, length, slot length), the body, and zero bytes
// to the capacity. Throws RegionError "the manifest needs N bytes more than
// the launcher's region of C bytes holds; ..." (with what to do) when the
// body does not fit.
void write_region(std::string& file, const Region& region);

}  // namespace vostc::region
