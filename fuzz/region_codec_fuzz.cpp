// The tools' reading of a launcher file, which may be any file a user
// names: from any bytes find_region gives a region or the RegionError, and
// a region it gives writes back to bytes that read as the same region.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "region/codec.h"

using namespace vostc::region;
using namespace vostc::fuzz;

namespace {

bool same(const Region& a, const Region& b) {
  if (a.offset != b.offset || a.capacity != b.capacity ||
      a.slot_length != b.slot_length || a.store != b.store ||
      a.ops.size() != b.ops.size())
    return false;
  for (std::size_t i = 0; i < a.ops.size(); ++i) {
    if (a.ops[i].op != b.ops[i].op ||
        a.ops[i].fields.size() != b.ops[i].fields.size())
      return false;
    for (std::size_t f = 0; f < a.ops[i].fields.size(); ++f)
      if (a.ops[i].fields[f].text != b.ops[i].fields[f].text ||
          a.ops[i].fields[f].slots != b.ops[i].fields[f].slots)
        return false;
  }
  return true;
}

}  // namespace

// Input: the bytes of the file after a magic that the input may or may not
// repeat; a first byte chooses whether the magic is put in front.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzInput in(data, size);
  const bool with_magic = in.byte() & 1;
  std::string file;
  if (with_magic) file.assign(kRegionMagic, sizeof kRegionMagic);
  const std::string_view rest = in.rest();
  file.append(rest.data(), rest.size());
  Region region;
  try {
    region = find_region(file);
  } catch (const RegionError&) {
    return 0;
  }
  FUZZ_CHECK(region.offset + region.capacity <= file.size());
  std::string copy = file;
  try {
    write_region(copy, region);
  } catch (const RegionError&) {
    FUZZ_CHECK(false, "a region that was read cannot be written back");
  }
  FUZZ_CHECK(copy.size() == file.size());
  FUZZ_CHECK(same(find_region(copy), region));
  return 0;
}
