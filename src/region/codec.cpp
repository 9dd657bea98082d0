/*
 * Finds the manifest region in a launcher file's bytes, checks it, and copies it into owned Region
 * values that can be edited and written back in place. Reading runs find_magic, then the
 * launcher's own read_region, then two checks only the tools make (a single magic, a zero tail),
 * then an OpReader walk that copies each operation's fields. Writing runs the other way:
 * encode_body lays out the store, the op count and the ops, and write_region puts the header, that
 * body and zero fill over the region. Every number in the region is a 32-bit little-endian value.
 */
#include "region/codec.h"

#include <cstring>

#include "region/reader.h"

namespace vostc::region {

namespace {

// Least significant byte first, as every 32-bit number in the region is stored: 0x01020304 becomes
// the bytes 04 03 02 01.
void put32(char* p, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(n >> (8 * i));
}

void append32(std::string& out, std::uint32_t n) {
  char bytes[4];
  put32(bytes, n);
  out.append(bytes, 4);
}

std::string text_of(Bytes bytes) { return {bytes.data(), bytes.size()}; }

// The first magic at or after `from`, found without the magic whole in
// this program (see is_magic).
std::size_t find_magic(std::string_view file, std::size_t from) {
  // Each candidate starts with the magic's first byte. One too near the end to hold the whole
  // magic is passed over, and the search goes on one byte past it, so candidates that overlap are
  // not missed.
  while (from < file.size()) {
    const void* hit = std::memchr(file.data() + from, kMagicFirstByte,
                                  file.size() - from);
    if (hit == nullptr) break;
    const std::size_t at = static_cast<const char*>(hit) - file.data();
    if (file.size() - at >= sizeof kRegionMagic && is_magic(file.data() + at))
      return at;
    from = at + 1;
  }
  return std::string_view::npos;
}

// Copies the text and slot offsets out of the file's bytes, so the Region outlives the buffer it
// was read from.
Field field_of(const FieldView& view) {
  Field field{text_of(view.text), {}};
  for (std::uint32_t i = 0; i < view.slot_count; ++i)
    field.slots.push_back(view.slot(i));
  return field;
}

// Layout: text length, slot count, each slot offset, then the text and a NUL. A field "/d" with no
// slots takes 4 + 4 + 2 + 1 = 11 bytes.
void append_field(std::string& out, const Field& field) {
  append32(out, static_cast<std::uint32_t>(field.text.size()));
  append32(out, static_cast<std::uint32_t>(field.slots.size()));
  for (std::uint32_t at : field.slots) append32(out, at);
  out += field.text;
  out += '\0';
}

}  // namespace

bool holds_magic(std::string_view file) {
  return find_magic(file, 0) != std::string_view::npos;
}

// The section is everything from the first magic to the end of the file.
Region find_region(std::string_view file) {
  const std::size_t offset = find_magic(file, 0);
  if (offset == std::string_view::npos)
    throw RegionError("not a launcher (no manifest region)");
  return read_region_at(file, offset, file.size() - offset);
}

Region read_region_at(std::string_view file, std::size_t offset,
                      std::size_t size) {
  // Written as a subtraction so that offset + size cannot overflow.
  if (offset > file.size() || size > file.size() - offset)
    throw RegionError("its manifest region's section runs past the end of "
                      "the file");
  RegionView view;
  Fault fault;
  // The launcher's reader runs first, so a damaged region is reported as damage even when the file
  // also holds another magic. It also checks the capacity against `size` and the body length
  // against the capacity, and the tail slice below stays inside the file on those checks.
  if (!read_region(Bytes(file.data() + offset, size), view, fault))
    throw RegionError("damaged manifest region: " + text_of(fault.text()));
  // A magic before `offset`, or one anywhere from offset + 1 on, counts as a second region.
  if (find_magic(file, 0) != offset ||
      find_magic(file, offset + 1) != std::string_view::npos)
    throw RegionError("more than one manifest region");
  // The launcher never reads past the body, so this is the tools' own
  // check: every writer fills the rest with zero bytes, and a capacity
  // patched past the region takes in bytes of the launcher's other data,
  // which a write would overwrite.
  const std::size_t body_end = offset + kHeaderBytes + load32(file.data() + offset + 24);
  const std::string_view tail = file.substr(body_end, offset + view.capacity - body_end);
  if (tail.find_first_not_of('\0') != std::string_view::npos)
    throw RegionError("its manifest region's capacity (" +
                      std::to_string(view.capacity) +
                      " bytes) takes in bytes that are not zero after its body; "
                      "a capacity changed by hand?");
  Region region;
  region.offset = offset;
  region.capacity = view.capacity;
  region.slot_length = view.slot_length;
  region.store = text_of(view.store.text);
  // OpReader hands out the operations in order. Each call fills up to three field views, and only
  // the first field_count(opcode) of them are copied.
  OpReader reader(view);
  region.ops.reserve(view.op_count);
  for (std::uint32_t i = 0; i < view.op_count; ++i) {
    FieldView fields[3];
    const Operation op = reader.next(fields);
    OwnedOperation owned{op.op, {}};
    for (int f = 0; f < field_count(static_cast<std::uint8_t>(op.op)); ++f)
      owned.fields.push_back(field_of(fields[f]));
    region.ops.push_back(std::move(owned));
  }
  return region;
}

// The store is encoded as a field with no slots. Each operation then opens with four bytes: the
// opcode, the field count and two reserved zero bytes.
std::string encode_body(const Region& region) {
  std::string out;
  append_field(out, Field{region.store, {}});
  append32(out, static_cast<std::uint32_t>(region.ops.size()));
  for (const OwnedOperation& op : region.ops) {
    out += static_cast<char>(op.op);
    out += static_cast<char>(op.fields.size());
    out.append(2, '\0');
    for (const Field& field : op.fields) append_field(out, field);
  }
  return out;
}

void write_region(std::string& file, const Region& region) {
  const std::string body = encode_body(region);
  // Summed in 64 bits, so a body near 4 GiB cannot wrap around and pass the check.
  const std::uint64_t needs = std::uint64_t{kHeaderBytes} + body.size();
  // Both checks come before any byte is written, so a refused write leaves `file` as it was.
  if (needs > region.capacity)
    throw RegionError("the manifest needs " +
                      std::to_string(needs - region.capacity) +
                      " bytes more than the launcher's region of " +
                      std::to_string(region.capacity) +
                      " bytes holds; shorten it, or build a launcher with a "
                      "larger region (-DVOSTC_REGION_CAPACITY=BYTES) and make "
                      "it from that with --launcher");
  if (region.offset > file.size() || region.capacity > file.size() - region.offset)
    throw RegionError("damaged manifest region: capacity " +
                      std::to_string(region.capacity) +
                      " runs past the end of the file");
  char* at = file.data() + region.offset;
  // Header: the magic, then the version, capacity, body length and slot length at offsets 16, 20,
  // 24 and 28.
  write_magic(at);
  put32(at + 16, kRegionVersion);
  put32(at + 20, region.capacity);
  put32(at + 24, static_cast<std::uint32_t>(body.size()));
  put32(at + 28, region.slot_length);
  std::memcpy(at + kHeaderBytes, body.data(), body.size());
  // The zero fill wipes whatever a longer earlier body left behind, and it keeps the zero tail
  // that read_region_at demands.
  std::memset(at + kHeaderBytes + body.size(), 0,
              region.capacity - kHeaderBytes - body.size());
}

}  // namespace vostc::region
