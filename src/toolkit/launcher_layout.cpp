#include "toolkit/launcher_layout.h"

#include <vector>

#include "toolkit/code_signature.h"
#include "toolkit/tool_error.h"

namespace vostc::toolkit {

namespace {

// The region of each slice of the Mach-O file `bytes` (layout sound), read
// from the whole of its section as the launcher reads it, each in a
// read-only segment, all holding the same manifest: the first slice's, at
// its offset in the file.
region::Region macho_launcher_region(std::string_view bytes, const std::string& name) {
  region::Region first;
  std::string first_body;
  bool have_first = false;
  const bool universal = is_universal(bytes);
  for (const MachoSlice& s : macho_slices(bytes)) {
    const std::string who =
        universal ? name + ": its " + cpu_name(s.cpu_type) + " slice: " : name + ": ";
    const std::string_view b = bytes.substr(s.offset, s.size);
    // Where the launcher reads its region: the whole of its section.
    const std::optional<Extent> section = macho_region_section(b);
    if (!section) throw ToolError(kFailed, who + "not a launcher (no manifest region)");
    region::Region region;
    try {
      region = region::read_region_at(b, section->offset, section->size);
    } catch (const region::RegionError& error) {
      throw ToolError(kFailed, who + error.what());
    }
    if (auto fault = macho_region_fault(b, section->offset, section->size))
      throw ToolError(kFailed, who + *fault);
    // Each Mac runs its own slice, so a tool that showed one slice's
    // manifest and wrote all would say less than it does.
    const std::string body = region::encode_body(region);
    if (!have_first) {
      first = region;
      first.offset += s.offset;
      first_body = body;
      have_first = true;
    } else if (body != first_body || region.slot_length != first.slot_length ||
               region.capacity != first.capacity) {
      throw ToolError(kFailed, name + ": its slices hold different manifests");
    }
  }
  return first;
}

// Where each slice's region lies in the file: only a universal file has
// more than one.
std::vector<std::size_t> region_offsets(std::string_view bytes,
                                        std::size_t thin_offset) {
  if (is_universal(bytes)) return slice_region_offsets(bytes);
  return {thin_offset};
}

}  // namespace

std::optional<std::string> launcher_layout_fault(std::string_view bytes,
                                                 std::size_t offset,
                                                 std::uint64_t capacity) {
  // A Windows launcher: the PE headers whole, the region in one
  // initialised section that is never written.
  if (is_pe(bytes)) {
    if (auto fault = pe_layout_fault(bytes, offset, capacity))
      return "cut short or damaged: " + *fault;
    return std::nullopt;
  }
  // A macOS launcher: its load commands whole, the region in a segment
  // mapped without write access.
  if (is_macho(bytes)) {
    if (auto fault = macho_layout_fault(bytes)) return fault;
    for (const MachoSlice& s : macho_slices(bytes))
      if (s.offset <= offset && offset - s.offset < s.size)
        return macho_region_fault(bytes.substr(s.offset, s.size),
                                  offset - s.offset, capacity);
    return std::string("its manifest region lies in no slice");
  }
  if (bytes.substr(0, 4) != "\177ELF")
    return "not a launcher (not an ELF, PE or Mach-O executable)";
  if (auto fault = elf_layout_fault(bytes))
    return "cut short or damaged: " + *fault;
  return elf_region_fault(bytes, offset, capacity);
}

region::Region launcher_region(std::string_view bytes, const std::string& name) {
  // A macOS launcher: the region in its own section of each slice.
  if (is_macho(bytes)) {
    if (auto fault = macho_layout_fault(bytes))
      throw ToolError(kFailed, name + ": " + *fault);
    return macho_launcher_region(bytes, name);
  }
  auto refuse = [&](const std::string& what) {
    return ToolError(kFailed, name + ": " + what);
  };
  const bool pe = is_pe(bytes);
  if (!pe && bytes.substr(0, 4) != "\177ELF")
    throw refuse(region::holds_magic(bytes)
                     ? "not a launcher (not an ELF, PE or Mach-O executable)"
                     : "not a launcher (no manifest region)");
  if (auto fault = elf_layout_fault(bytes))
    throw refuse("cut short or damaged: " + *fault);
  // Where the launcher reads its region: the whole of its own section,
  // whatever the region's header or the bytes around it say.
  const std::optional<Extent> section =
      pe ? pe_section(bytes, region::kRegionSection)
         : elf_section(bytes, region::kRegionSection);
  if (!section) throw refuse("not a launcher (no manifest region)");
  if (section->offset > bytes.size() ||
      section->size > bytes.size() - section->offset)
    throw refuse("cut short or damaged: its section " +
                 std::string(region::kRegionSection) +
                 " runs past the end of the file");
  region::Region region;
  try {
    region = region::read_region_at(bytes, section->offset, section->size);
  } catch (const region::RegionError& error) {
    throw refuse(error.what());
  }
  if (auto fault = launcher_layout_fault(bytes, section->offset, section->size))
    throw refuse(*fault);
  return region;
}

std::optional<std::string> launcher_write_fault(std::string_view bytes,
                                                const region::Region& region) {
  if (!is_macho(bytes)) return std::nullopt;
  const std::vector<MachoSlice> slices = macho_slices(bytes);
  const std::vector<std::size_t> regions = region_offsets(bytes, region.offset);
  for (std::size_t i = 0; i < slices.size(); ++i) {
    const MachoSlice& s = slices[i];
    const std::string_view slice = bytes.substr(s.offset, s.size);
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
  for (std::size_t at : regions) {
    copy.offset = at;
    region::write_region(file, copy);
  }
  for (std::size_t i = 0; i < slices.size(); ++i)
    update_page_hashes(file, slices[i],
                       {regions[i] - slices[i].offset, region.capacity});
}

}  // namespace vostc::toolkit
