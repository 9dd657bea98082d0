/*
 * Checks and performs the write of a manifest region into a launcher file. ELF and PE files get
 * one region::write_region; a Mach-O file gets the region at each slice's own offset, after which
 * each slice's page hashes are recomputed over the rewritten extent. launcher_write_fault is to be
 * asked before write_launcher_region.
 */
#include "toolkit/launcher_write.h"

#include <cstddef>
#include <vector>

#include "toolkit/code_signature.h"
#include "toolkit/macho_layout.h"

namespace vostc::toolkit {

namespace {

// Where each slice's region lies in the file: only a universal file has
// more than one.
std::vector<std::size_t> region_offsets(std::string_view bytes,
                                        std::size_t thin_offset) {
  if (is_universal(bytes)) return slice_region_offsets(bytes);
  return {thin_offset};
}

}  // namespace

std::optional<std::string> launcher_write_fault(std::string_view bytes,
                                                const region::Region& region) {
  if (!is_macho(bytes)) return std::nullopt;
  const std::vector<MachoSlice> slices = macho_slices(bytes);
  const std::vector<std::size_t> regions = region_offsets(bytes, region.offset);
  for (std::size_t i = 0; i < slices.size(); ++i) {
    const MachoSlice& s = slices[i];
    const std::string_view slice = bytes.substr(s.offset, s.size);
    // regions[i] is a file offset, and subtracting the slice's start gives the offset
    // signature_fault measures within the slice; regions and slices pair by index because both
    // follow the order of macho_slices.
    const Extent rewritten{regions[i] - s.offset, region.capacity};
    if (auto fault = signature_fault(slice, s.cpu_type, rewritten))
      return is_universal(bytes) ? "its " + cpu_name(s.cpu_type) + " slice: " + *fault
                                 : *fault;
  }
  return std::nullopt;
}

void write_launcher_region(std::string& file, const region::Region& region) {
  if (!is_macho(file)) {
    region::write_region(file, region);
    return;
  }
  const std::vector<MachoSlice> slices = macho_slices(file);
  const std::vector<std::size_t> regions = region_offsets(file, region.offset);
  region::Region copy = region;
  // Every copy is written before any page hash is updated, so the hashes are taken over the final
  // bytes.
  for (std::size_t at : regions) {
    copy.offset = at;
    region::write_region(file, copy);
  }
  for (std::size_t i = 0; i < slices.size(); ++i)
    update_page_hashes(file, slices[i],
                       {regions[i] - slices[i].offset, region.capacity});
}

}  // namespace vostc::toolkit
