/*
 * Reads a PE file's header pointer, file header, optional header and section table from its bytes.
 * pe_header finds the signature, and the other functions refuse anything without one. pe_section
 * walks the table to one named section; pe_layout_fault checks each header, the table and every
 * section against the file's size, then requires the manifest region to lie wholly inside a
 * mapped, non-writable, initialised section. Each fault is one sentence for the user.
 */
#include "toolkit/executable_formats.h"

#include <cstdint>

#include "toolkit/byte_order.h"

namespace vostc::toolkit {

namespace {

// The optional header's magic for PE32+; a PE32 file carries 0x10B and is refused.
constexpr std::uint16_t kPe32Plus = 0x20B;
// Section characteristic bits: holds initialised data, and is writable once mapped.
constexpr std::uint32_t kInitialisedData = 0x40;
constexpr std::uint32_t kMemWrite = 0x80000000;
// Each table entry is 40 bytes: name at 0, virtual size at 8, raw size at 16, raw offset at 20,
// characteristics at 36.
constexpr std::size_t kSectionHeader = 40;

std::string past_end(const std::string& what, std::uint64_t end,
                     std::size_t size) {
  return what + " ends at byte " + std::to_string(end) +
         ", past the end of the file (" + std::to_string(size) + " bytes)";
}

// The section's name as its header holds it, up to 8 bytes.
std::string section_name(std::string_view b, std::size_t at) {
  std::string name(b.substr(at, 8));
  name.resize(name.find('\0') == std::string::npos ? name.size()
                                                    : name.find('\0'));
  return name.empty() ? "(unnamed)" : name;
}

// The offset of the PE signature, or 0 when there is none.
std::size_t pe_header(std::string_view b) {
  // The 64-byte DOS header holds the signature's offset at 0x3C; an offset inside that header, or
  // one leaving fewer than 4 bytes, means no PE file.
  if (b.size() < 64 || b.substr(0, 2) != "MZ") return 0;
  const std::uint64_t at = le(b, 0x3C, 4);
  if (at < 64 || at + 4 > b.size() || b.substr(at, 4) != std::string_view("PE\0\0", 4))
    return 0;
  return at;
}

}  // namespace

std::optional<Extent> pe_section(std::string_view b,
                                        std::string_view name) {
  const std::size_t pe = pe_header(b);
  if (pe == 0 || pe + 24 > b.size()) return std::nullopt;
  // The signature and the 20-byte file header take 24 bytes; the table follows the optional
  // header, whose size sits at byte 16 of the file header.
  const std::uint64_t table = pe + 24 + le(b, pe + 20, 2);
  const std::uint64_t count = le(b, pe + 6, 2);
  if (table + count * kSectionHeader > b.size()) return std::nullopt;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t at = table + i * kSectionHeader;
    std::string_view own = b.substr(at, 8);
    // An 8-byte name has no NUL and is kept whole; the match is exact, so a prefix never matches.
    own = own.substr(0, own.find('\0'));
    if (own != name) continue;
    const std::uint64_t virtual_size = le(b, at + 8, 4);
    const std::uint64_t raw_size = le(b, at + 16, 4);
    return Extent{le(b, at + 20, 4),
                         raw_size < virtual_size ? raw_size : virtual_size};
  }
  return std::nullopt;
}

bool is_pe(std::string_view bytes) { return pe_header(bytes) != 0; }

std::optional<std::string> pe_layout_fault(std::string_view b,
                                           std::size_t region_offset,
                                           std::size_t region_size) {
  const std::size_t pe = pe_header(b);
  if (pe == 0) return std::nullopt;
  const std::size_t coff = pe + 4;
  if (coff + 20 > b.size())
    return past_end("the file header", coff + 20, b.size());
  const std::uint64_t sections = le(b, coff + 2, 2);
  const std::uint64_t optional_size = le(b, coff + 16, 2);
  const std::size_t opt = coff + 20;
  if (opt + optional_size > b.size())
    return past_end("the optional header", opt + optional_size, b.size());
  if (optional_size < 64 || le(b, opt, 2) != kPe32Plus)
    return "not a PE32+ (64-bit) executable";
  const std::uint64_t headers_size = le(b, opt + 60, 4);
  if (headers_size > b.size())
    return past_end("the header block", headers_size, b.size());
  const std::uint64_t table = opt + optional_size;
  const std::uint64_t table_end = table + sections * kSectionHeader;
  if (table_end > b.size())
    return past_end("the section table", table_end, b.size());
  bool region_found = false;
  const std::uint64_t region_end = std::uint64_t{region_offset} + region_size;
  for (std::uint64_t i = 0; i < sections; ++i) {
    const std::size_t at = table + i * kSectionHeader;
    const std::string name = "section " + section_name(b, at);
    const std::uint64_t virtual_size = le(b, at + 8, 4);
    const std::uint64_t raw_size = le(b, at + 16, 4);
    const std::uint64_t raw_at = le(b, at + 20, 4);
    const std::uint64_t flags = le(b, at + 36, 4);
    // Sections with no file bytes, such as .bss, are neither bounds-checked nor able to hold the
    // region.
    if (raw_size != 0 && raw_at + raw_size > b.size())
      return past_end(name, raw_at + raw_size, b.size());
    // The loader maps the smaller of the two sizes from the file and fills
    // the rest with zero bytes.
    const std::uint64_t mapped = raw_size < virtual_size ? raw_size : virtual_size;
    // Ranges are half-open: region 0x600..0xA00 does not overlap .text at 0x400..0x600.
    const bool overlaps = region_offset < raw_at + raw_size && raw_at < region_end;
    if (!overlaps || raw_size == 0) continue;
    if (region_offset < raw_at || region_end > raw_at + mapped)
      return "the manifest region is not wholly inside " + name;
    if ((flags & kMemWrite) != 0)
      return "the manifest region lies in " + name + ", which is writable";
    if ((flags & kInitialisedData) == 0)
      return "the manifest region lies in " + name +
             ", which holds no initialised data";
    // The loop goes on, so every later section is still checked against the file's end.
    region_found = true;
  }
  if (!region_found) return "the manifest region lies in no section";
  return std::nullopt;
}

}  // namespace vostc::toolkit
