/*
 * Reads and checks 64-bit Mach-O launchers, thin or universal, straight from their bytes, at the
 * field positions of mach_header_64, segment_command_64, section_64 and fat_arch, little-endian
 * inside a slice and big-endian in the universal header. is_macho and is_universal sort a file by
 * its magic. macho_layout_fault proves that the header, the table of slices and, through
 * thin_fault, every load command's file ranges lie inside the file. The readers after it walk the
 * same structures on that assumption, so they are for files that check has accepted.
 */
#include "toolkit/executable_formats.h"

#include <cstdio>

#include "region/format.h"

#include "toolkit/byte_order.h"

namespace vostc::toolkit {

namespace {

constexpr std::uint32_t kMagic64 = 0xfeedfacf;  // MH_MAGIC_64, little-endian
constexpr std::uint32_t kMagic32 = 0xfeedface;  // MH_MAGIC
constexpr std::uint32_t kFatMagic = 0xcafebabe;    // big-endian
constexpr std::uint32_t kFatMagic64 = 0xcafebabf;  // big-endian
constexpr std::uint32_t kExecute = 2;           // MH_EXECUTE
// Size of mach_header_64; the load commands start right after it.
constexpr std::size_t kHeaderSize = 32;
// One fat_arch entry: cputype, cpusubtype, offset, size and align, four bytes each.
constexpr std::size_t kFatArchSize = 20;
// VM_PROT_WRITE, tested against a segment's initial protection.
constexpr std::uint32_t kVmWrite = 2;

// Load commands whose file ranges the check follows.
constexpr std::uint32_t kSymtab = 0x2;
constexpr std::uint32_t kDysymtab = 0xb;
constexpr std::uint32_t kSegment64 = 0x19;
constexpr std::uint32_t kCodeSignature = 0x1d;
constexpr std::uint32_t kDyldInfo = 0x22;
constexpr std::uint32_t kDyldInfoOnly = 0x80000022;
// linkedit_data_command: dataoff, datasize.
constexpr std::uint32_t kLinkeditData[] = {
    kCodeSignature, 0x1e /* SEGMENT_SPLIT_INFO */, 0x26 /* FUNCTION_STARTS */,
    0x29 /* DATA_IN_CODE */, 0x2b /* DYLIB_CODE_SIGN_DRS */,
    0x2e /* LINKER_OPTIMIZATION_HINT */, 0x80000033 /* DYLD_EXPORTS_TRIE */,
    0x80000034 /* DYLD_CHAINED_FIXUPS */};
// Section types that take no file space.
constexpr std::uint32_t kZerofillTypes[] = {0x1, 0xc, 0x12};

// A name of up to 16 bytes, as segment and section names are kept.
std::string name16(std::string_view b, std::size_t at) {
  std::string_view name = b.substr(at, 16);
  // A name that fills all 16 bytes has no NUL, find returns npos, and the whole 16 bytes are kept.
  name = name.substr(0, name.find('\0'));
  return name.empty() ? "(unnamed)" : std::string(name);
}

// What lies past the end of `size` bytes: the extent of `length` bytes at
// `offset`, named `what`; nothing when it fits.
std::optional<std::string> past_end(const std::string& what,
                                    std::uint64_t offset,
                                    std::uint64_t length, std::size_t size,
                                    const char* whole) {
  // Guards the sum below against wrapping: a fileoff of 2^64 - 1 with any nonzero length would
  // otherwise add up to a small number and pass.
  if (length > UINT64_MAX - offset) return what + " lies beyond any file";
  if (offset + length <= size) return std::nullopt;
  return what + " ends at byte " + std::to_string(offset + length) +
         ", past the end of " + whole + " (" + std::to_string(size) + " bytes)";
}

// What makes the Mach-O `b`, whose header is whole, no launcher.
std::optional<std::string> kind_fault(std::string_view b) {
  // Read little-endian, so a big-endian thin file matches neither magic and is reported as not
  // little-endian.
  const std::uint32_t magic = static_cast<std::uint32_t>(le(b, 0, 4));
  if (magic == kMagic32) return std::string("a 32-bit Mach-O file, which no launcher is");
  if (magic != kMagic64) return std::string("not a 64-bit little-endian Mach-O file");
  // The header's filetype field; only MH_EXECUTE passes, so a library (type 6 in the tests) is
  // refused.
  const std::uint64_t filetype = le(b, 12, 4);
  if (filetype != kExecute)
    return "a Mach-O file of type " + std::to_string(filetype) +
           ", not an executable";
  return std::nullopt;
}

// The damage of the thin 64-bit Mach-O executable `b`, "the file" or "the
// slice" in its words.
std::optional<std::string> thin_fault(std::string_view b, const char* whole) {
  const std::size_t size = b.size();
  const std::uint64_t ncmds = le(b, 16, 4);
  const std::uint64_t sizeofcmds = le(b, 20, 4);
  if (auto fault = past_end("its load commands", kHeaderSize, sizeofcmds, size, whole))
    return fault;
  const std::size_t cmds_end = kHeaderSize + sizeofcmds;
  std::size_t at = kHeaderSize;
  for (std::uint64_t i = 0; i < ncmds; ++i) {
    const std::string what = "its load command " + std::to_string(i);
    // A command's cmd and cmdsize words must lie inside the load commands before they are read;
    // this also keeps at no greater than cmds_end for the subtraction below.
    if (at + 8 > cmds_end) return what + " lies past the end of the load commands";
    const std::uint32_t cmd = static_cast<std::uint32_t>(le(b, at, 4));
    const std::uint64_t cmdsize = le(b, at + 4, 4);
    // A size under 8 would stall the walk or step it back, 64-bit commands are multiples of 8, and
    // no command may run past sizeofcmds; the tests' cmdsize of 4 fails the first test.
    if (cmdsize < 8 || cmdsize % 8 != 0 || cmdsize > cmds_end - at)
      return what + " has a size of " + std::to_string(cmdsize) +
             " bytes, which does not fit the load commands";
    // The fields each kind of command needs, before they are read.
    std::size_t need = 8;
    // Fixed sizes of symtab_command, dysymtab_command, segment_command_64 and dyld_info_command,
    // covering the furthest field each branch below reads.
    if (cmd == kSymtab) need = 24;
    if (cmd == kDysymtab) need = 80;
    if (cmd == kSegment64) need = 72;
    if (cmd == kDyldInfo || cmd == kDyldInfoOnly) need = 48;
    // Every linkedit_data_command kind needs 16 bytes, and since no other kind sets need to 16,
    // the last branch below tells these commands apart by it.
    for (std::uint32_t kind : kLinkeditData)
      if (cmd == kind) need = 16;
    if (cmdsize < need)
      return what + " is " + std::to_string(cmdsize) +
             " bytes, too small for its kind";
    std::optional<std::string> fault;
    // Only the first range that runs past the end is kept, so a command with several ranges
    // reports the earliest one in its order.
    auto check = [&](const std::string& name, std::uint64_t offset,
                     std::uint64_t length) {
      if (!fault) fault = past_end(name, offset, length, size, whole);
    };
    if (cmd == kSegment64) {
      const std::string segment = name16(b, at + 8);
      // The segment's fileoff and filesize.
      check("its segment " + segment, le(b, at + 40, 8), le(b, at + 48, 8));
      const std::uint64_t nsects = le(b, at + 64, 4);
      // Sections follow the 72-byte segment command at 80 bytes each, so cmdsize bounds their
      // count: a cmdsize of 152 holds (152 - 72) / 80 = 1.
      if (nsects > (cmdsize - 72) / 80)
        return what + " (segment " + segment + ") lists more sections than it holds";
      for (std::uint64_t s = 0; s < nsects; ++s) {
        const std::size_t sect = at + 72 + s * 80;
        // The low byte of a section's flags is its type; zerofill types take no file bytes, so
        // only the other sections have their 32-bit offset and 64-bit size checked.
        const std::uint64_t type = le(b, sect + 64, 4) & 0xff;
        bool zerofill = false;
        for (std::uint32_t z : kZerofillTypes) zerofill = zerofill || type == z;
        if (!zerofill)
          check("its section " + segment + "," + name16(b, sect),
                le(b, sect + 48, 4), le(b, sect + 40, 8));
      }
    } else if (cmd == kSymtab) {
      // symoff with nsyms 16-byte nlist_64 entries, then stroff and strsize.
      check("its symbol table", le(b, at + 8, 4), le(b, at + 12, 4) * 16);
      check("its string table", le(b, at + 16, 4), le(b, at + 20, 4));
    } else if (cmd == kDysymtab) {
      // indirectsymoff and nindirectsyms, at four bytes per entry.
      check("its indirect symbol table", le(b, at + 56, 4), le(b, at + 60, 4) * 4);
    } else if (cmd == kDyldInfo || cmd == kDyldInfoOnly) {
      const char* names[] = {"rebase", "bind", "weak bind", "lazy bind", "export"};
      // dyld_info_command holds five offset and size pairs, 8 bytes apart from byte 8.
      for (std::size_t k = 0; k < 5; ++k)
        check(std::string("its dyld ") + names[k] + " information",
              le(b, at + 8 + 8 * k, 4), le(b, at + 12 + 8 * k, 4));
    } else if (need == 16) {
      // dataoff and datasize of a linkedit_data_command; only the code signature gets a name of
      // its own.
      check(cmd == kCodeSignature ? "its code signature"
                                  : what + "'s data",
            le(b, at + 8, 4), le(b, at + 12, 4));
    }
    if (fault) return fault;
    at += cmdsize;
  }
  return std::nullopt;
}

struct FatArch {
  std::uint32_t cpu_type;
  std::uint64_t offset, size;
};

std::vector<FatArch> fat_arches(std::string_view b) {
  std::vector<FatArch> arches;
  // Takes the count and the entries as they stand. macho_layout_fault checks that the table fits
  // in the file before it calls this, and it refuses 64-bit universal headers, so 32-bit offset
  // and size fields are read.
  const std::uint32_t n = be32(b, 4);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::size_t at = 8 + i * kFatArchSize;
    arches.push_back({be32(b, at), be32(b, at + 8), be32(b, at + 12)});
  }
  return arches;
}

}  // namespace

bool is_universal(std::string_view b) {
  // The universal header is big-endian whatever the slices hold, hence be32.
  return b.size() >= 4 && (be32(b, 0) == kFatMagic || be32(b, 0) == kFatMagic64);
}

bool is_macho(std::string_view b) {
  if (b.size() < 4) return false;
  const std::uint32_t magic = static_cast<std::uint32_t>(le(b, 0, 4));
  // A thin file of either byte order counts, so launcher_region sends it down the Mach-O path,
  // where kind_fault names why it is refused rather than the ELF check.
  const std::uint32_t swapped = be32(b, 0);
  return is_universal(b) || magic == kMagic64 || magic == kMagic32 ||
         swapped == kMagic64 || swapped == kMagic32;
}

std::string cpu_name(std::uint32_t cpu_type) {
  if (cpu_type == kCpuArm64) return "arm64";
  if (cpu_type == kCpuX86_64) return "x86_64";
  // Any other CPU is shown by its type number in hex.
  char text[32];
  std::snprintf(text, sizeof text, "CPU type 0x%x", cpu_type);
  return text;
}

std::vector<MachoSlice> macho_slices(std::string_view b) {
  // A thin file is one slice covering the whole file, labelled with the header's cputype field.
  if (!is_universal(b))
    return {{0, b.size(), static_cast<std::uint32_t>(le(b, 4, 4))}};
  std::vector<MachoSlice> slices;
  for (const FatArch& arch : fat_arches(b))
    slices.push_back({static_cast<std::size_t>(arch.offset),
                      static_cast<std::size_t>(arch.size), arch.cpu_type});
  return slices;
}

std::optional<std::string> macho_layout_fault(std::string_view b) {
  if (!is_universal(b)) {
    if (b.size() < kHeaderSize)
      return "cut short or damaged: " +
             *past_end("its Mach-O header", 0, kHeaderSize, b.size(), "the file");
    if (auto fault = kind_fault(b)) return fault;
    if (auto fault = thin_fault(b, "the file")) return "cut short or damaged: " + *fault;
    return std::nullopt;
  }
  // Only 32-bit fat_arch entries are read, so files with 64-bit offsets are refused before the
  // table is parsed.
  if (be32(b, 0) == kFatMagic64)
    return std::string("a universal file with 64-bit offsets, which no launcher is");
  if (b.size() < 8)
    return "cut short or damaged: " + *past_end("its universal header", 0, 8, b.size(), "the file");
  const std::uint32_t n = be32(b, 4);
  if (n == 0) return std::string("a universal file with no slice");
  // Computed in 64 bits because n can reach 2^32 - 1, and 8 + n * 20 would wrap in 32.
  const std::uint64_t table_end = 8 + std::uint64_t{n} * kFatArchSize;
  if (auto fault = past_end("its table of slices", 8, table_end - 8, b.size(), "the file"))
    return "cut short or damaged: " + *fault;
  for (const FatArch& arch : fat_arches(b)) {
    const std::string slice = "its " + cpu_name(arch.cpu_type) + " slice";
    if (auto fault = past_end(slice, arch.offset, arch.size, b.size(), "the file"))
      return "cut short or damaged: " + *fault;
    // A slice must start past the table; with two slices, at byte 8 + 2 * 20 = 48 or later.
    if (arch.offset < table_end)
      return slice + " overlaps the table of slices";
    const std::string_view bytes = b.substr(arch.offset, arch.size);
    if (bytes.size() < kHeaderSize)
      return slice + " is cut short or damaged: " +
             *past_end("its Mach-O header", 0, kHeaderSize, bytes.size(), "the slice");
    if (auto fault = kind_fault(bytes)) return slice + ": " + *fault;
    if (auto fault = thin_fault(bytes, "the slice"))
      return slice + " is cut short or damaged: " + *fault;
    // The table's CPU type must match the cputype in the slice's header, so that the name cpu_name
    // gives the slice is the code it holds.
    if (le(bytes, 4, 4) != arch.cpu_type)
      return slice + " holds code for " +
             cpu_name(static_cast<std::uint32_t>(le(bytes, 4, 4)));
  }
  return std::nullopt;
}

std::optional<std::string> macho_region_fault(std::string_view b,
                                              std::size_t offset,
                                              std::uint64_t capacity) {
  // Both ends are offsets within the slice b; the region passes only when it lies wholly inside a
  // single segment's file range.
  const std::uint64_t end = offset + capacity;
  std::size_t at = kHeaderSize;
  // Steps from the header by each command's cmdsize, over commands macho_layout_fault has already
  // checked.
  for (std::uint64_t i = 0, n = le(b, 16, 4); i < n; at += le(b, at + 4, 4), ++i) {
    if (le(b, at, 4) != kSegment64) continue;
    const std::uint64_t from = le(b, at + 40, 8);
    const std::uint64_t size = le(b, at + 48, 8);
    // The initial protection at byte 60 lacks VM_PROT_WRITE, and [offset, end) lies within
    // [fileoff, fileoff + filesize].
    if ((le(b, at + 60, 4) & kVmWrite) == 0 && from <= offset && end <= from + size)
      return std::nullopt;
  }
  return "its manifest region (bytes " + std::to_string(offset) + " to " +
         std::to_string(end) + ") lies in no read-only segment";
}

std::optional<Extent> code_signature_extent(std::string_view b) {
  std::size_t at = kHeaderSize;
  // The first LC_CODE_SIGNATURE's dataoff and datasize, relative to the slice b; nothing when
  // there is no such command.
  for (std::uint64_t i = 0, n = le(b, 16, 4); i < n; at += le(b, at + 4, 4), ++i)
    if (le(b, at, 4) == kCodeSignature)
      return Extent{le(b, at + 8, 4), le(b, at + 12, 4)};
  return std::nullopt;
}

std::optional<Extent> macho_region_section(std::string_view b) {
  std::size_t at = kHeaderSize;
  for (std::uint64_t i = 0, n = le(b, 16, 4); i < n; at += le(b, at + 4, 4), ++i) {
    if (le(b, at, 4) != kSegment64) continue;
    for (std::uint64_t s = 0, nsects = le(b, at + 64, 4); s < nsects; ++s) {
      const std::size_t sect = at + 72 + s * 80;
      // Matches the section name alone, in any segment, and returns the first match: its 32-bit
      // file offset and its 64-bit size.
      if (name16(b, sect) == region::kMachoRegionSection)
        return Extent{le(b, sect + 48, 4), le(b, sect + 40, 8)};
    }
  }
  return std::nullopt;
}

std::vector<std::size_t> slice_region_offsets(std::string_view bytes) {
  std::vector<std::size_t> offsets;
  for (const MachoSlice& s : macho_slices(bytes))
    offsets.push_back(s.offset + macho_region_section(bytes.substr(s.offset, s.size))->offset);
  return offsets;
}

}  // namespace vostc::toolkit
