// The manifest region: the block of bytes inside a launcher executable
// that holds its launch manifest, read in place by the launcher at start
// and written by the tools (vostc-make, vostc-relocate), which find it
// where the launcher does: the section of its own that the build puts it
// in (kRegionSection), the whole of which the launcher reads. It needs no
// library, so that both sides, the freestanding launcher and the tools,
// include it.
//
// Layout. Every integer is an unsigned 32-bit little-endian number,
// whatever the machine, so that a tool on one architecture writes the
// launchers of another.
//
//   offset  size
//   0       16    magic: kRegionMagic
//   16      4     version: kRegionVersion
//   20      4     capacity: bytes of the whole region, header included
//   24      4     length: bytes of the body in use, which starts at 32
//   28      4     slot length: the bytes each store slot takes in the
//                 fields. kPlaceholderLength (86) while the slots hold the
//                 placeholder, or a store an installer wrote over it in
//                 place; else the length of the store vostc-relocate
//                 wrote, which the body records
//   32            body, then zero bytes up to the capacity
//
// Body:
//   store      one field: the store vostc-relocate wrote into the slots,
//              empty when none is recorded
//   op count   u32
//   ops        each: opcode (1 byte), field count (1 byte), two zero bytes,
//              then that many fields
//
// Field:
//   length     u32: bytes of the text
//   slots      u32 count, then that many u32 offsets into the text, in
//              rising order, where a store slot of the slot length begins
//   text       `length` bytes, then one NUL byte, so that the launcher can
//              hand a field to the system where it stands
//
// A slot is where @STORE@ stood in the manifest. Until a store is written
// it holds kPlaceholderLength '_' bytes, the run the launcher replaces at
// run time by the store beside itself (../3), and that an installer may
// overwrite in place with its store's path padded to that length.
#pragma once

#include <stdint.h>

namespace vostc::region {

inline constexpr char kRegionMagic[16] = {'\177', 'V', 'O', 'S', 'T', 'C', '-',
                                          'M', 'A', 'N', 'I', 'F', 'E', 'S',
                                          'T', '\0'};
// The magic's first byte, which a search for it looks for.
inline constexpr char kMagicFirstByte = '\177';
inline constexpr uint32_t kRegionVersion = 1;
inline constexpr uint32_t kHeaderBytes = 32;
inline constexpr uint32_t kPlaceholderLength = 86;
inline constexpr char kPlaceholderByte = '_';
// The capacity a launcher is built with unless the build says otherwise.
inline constexpr uint32_t kDefaultCapacity = 16384;

// The section of an ELF or PE launcher that holds its region and nothing
// else, so that the section's size is the capacity the launcher was built
// with: the bytes it reads. Eight bytes at most, which a PE section header
// holds whole.
#define VOSTC_REGION_SECTION ".vostc"
inline constexpr char kRegionSection[] = VOSTC_REGION_SECTION;
// Mach-O names a section within a segment: a macOS launcher's region is the
// section __vostc of its text segment, which the system maps read-only.
#define VOSTC_MACHO_REGION_SECTION "__TEXT,__vostc"
inline constexpr char kMachoRegionSection[] = "__vostc";
static_assert(sizeof kRegionSection - 1 <= 8);

// What each operation does at run time, in manifest order; the fields are
// those the comment names, in that order.
enum class Op : uint8_t {
  Target = 1,        // path: the program to run (no $NAME expansion)
  Set = 2,           // name, template: NAME = expansion
  SetDefault = 3,    // name, template: the same, only where NAME is unbound
  Unset = 4,         // name
  Prefix = 5,        // name, separator, template: value SEP old value
  Suffix = 6,        // name, separator, template: old value SEP value
  AddFlag = 7,       // argument: before the caller's arguments
  AppendFlag = 8,    // argument: after the caller's arguments
  Argv0Target = 9,   // -: argument 0 is the program's path (the default)
  Argv0Invoked = 10, // -: argument 0 as the launcher was given it
  Argv0Word = 11,    // word: argument 0 is that word
  Chdir = 12,        // template: the directory the program starts in
  ClearEnv = 13,     // names: every variable unbound but these, given
                     // separated by single spaces (none: all of them); a
                     // name ending in '*' keeps every name it begins
  SetIfEmpty = 14,   // name, template: as Set, where NAME is unbound or
                     // bound to the empty value
};

// The number of fields an operation has; -1 for an unknown opcode.
constexpr int field_count(uint8_t op) {
  switch (static_cast<Op>(op)) {
    case Op::Target: return 1;
    case Op::Set: case Op::SetDefault: case Op::SetIfEmpty: return 2;
    case Op::Unset: return 1;
    case Op::Prefix: case Op::Suffix: return 3;
    case Op::AddFlag: case Op::AppendFlag: return 1;
    case Op::Argv0Target: case Op::Argv0Invoked: return 0;
    case Op::Argv0Word: case Op::Chdir: case Op::ClearEnv: return 1;
  }
  return -1;
}

}  // namespace vostc::region
