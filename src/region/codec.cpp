#include "region/codec.h"

#include <string.h>

#include <cstring>

namespace vostc::region {

namespace {

std::uint32_t load32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void put32(char* p, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(n >> (8 * i));
}

void append32(std::string& out, std::uint32_t n) {
  char bytes[4];
  put32(bytes, n);
  out.append(bytes, 4);
}

[[noreturn]] void damaged(const std::string& what) {
  throw RegionError("damaged manifest region: " + what);
}

std::string ordinal(std::size_t i) { return "operation " + std::to_string(i + 1); }

// Reads the body front to back; every read is checked against its end, and
// every length is compared before it is added, so that no sum can wrap.
class BodyReader {
 public:
  BodyReader(std::string_view body, std::uint32_t slot_length)
      : rest_(body), slot_length_(slot_length) {}

  std::uint32_t u32(const std::string& where) {
    need(4, where);
    const std::uint32_t n = load32(rest_.data());
    rest_.remove_prefix(4);
    return n;
  }

  unsigned char byte(const std::string& where) {
    need(1, where);
    const auto b = static_cast<unsigned char>(rest_[0]);
    rest_.remove_prefix(1);
    return b;
  }

  Field field(const std::string& where) {
    Field field;
    const std::uint32_t length = u32(where);
    const std::uint32_t slots = u32(where);
    need(std::uint64_t{4} * slots, where);
    std::uint64_t free_from = 0;  // where the next slot may begin
    for (std::uint32_t i = 0; i < slots; ++i) {
      const std::uint32_t at = u32(where);
      if (at < free_from)
        damaged(where + " has slots out of order or overlapping");
      if (std::uint64_t{at} + slot_length_ > length)
        damaged(where + " has a slot at " + std::to_string(at) +
                " past the end of its text of " + std::to_string(length) +
                " bytes");
      free_from = std::uint64_t{at} + slot_length_;
      field.slots.push_back(at);
    }
    need(std::uint64_t{length} + 1, where);
    field.text.assign(rest_.data(), length);
    if (rest_[length] != '\0') damaged(where + " has a field without its NUL byte");
    // An installer that wrote its store over a slot in place may have
    // padded it with NUL bytes; anywhere else a NUL byte is damage.
    std::size_t outside = 0;
    for (std::uint32_t at : field.slots) {
      if (field.text.find('\0', outside) < at)
        damaged(where + " has a field holding a NUL byte");
      outside = at + slot_length_;
    }
    if (field.text.find('\0', outside) != std::string::npos)
      damaged(where + " has a field holding a NUL byte");
    rest_.remove_prefix(std::size_t{length} + 1);
    return field;
  }

  std::size_t left() const { return rest_.size(); }

 private:
  void need(std::uint64_t bytes, const std::string& where) const {
    if (rest_.size() < bytes) damaged(where + " is cut short");
  }

  std::string_view rest_;
  std::uint32_t slot_length_;
};

std::size_t find_magic(std::string_view file, std::size_t from) {
  if (from >= file.size()) return std::string_view::npos;
  const void* hit = memmem(file.data() + from, file.size() - from,
                           kRegionMagic, sizeof kRegionMagic);
  return hit == nullptr ? std::string_view::npos
                        : static_cast<const char*>(hit) - file.data();
}

void append_field(std::string& out, const Field& field) {
  append32(out, static_cast<std::uint32_t>(field.text.size()));
  append32(out, static_cast<std::uint32_t>(field.slots.size()));
  for (std::uint32_t at : field.slots) append32(out, at);
  out += field.text;
  out += '\0';
}

}  // namespace

Region find_region(std::string_view file) {
  const std::size_t offset = find_magic(file, 0);
  if (offset == std::string_view::npos)
    throw RegionError("no manifest region (not a vostc launcher)");
  if (find_magic(file, offset + 1) != std::string_view::npos)
    throw RegionError("more than one manifest region");
  if (file.size() - offset < kHeaderBytes)
    damaged("its header runs past the end of the file");
  const char* header = file.data() + offset;
  const std::uint32_t version = load32(header + 16);
  if (version != kRegionVersion)
    throw RegionError("manifest region of version " + std::to_string(version) +
                      " (this tool reads version " +
                      std::to_string(kRegionVersion) + ")");
  Region region;
  region.offset = offset;
  region.capacity = load32(header + 20);
  const std::uint32_t length = load32(header + 24);
  region.slot_length = load32(header + 28);
  if (region.capacity < kHeaderBytes)
    damaged("capacity " + std::to_string(region.capacity) +
            " is smaller than its header");
  if (region.capacity > file.size() - offset)
    damaged("capacity " + std::to_string(region.capacity) +
            " runs past the end of the file");
  if (length > region.capacity - kHeaderBytes)
    damaged("body length " + std::to_string(length) +
            " exceeds the capacity of " + std::to_string(region.capacity) +
            " bytes");

  BodyReader body(file.substr(offset + kHeaderBytes, length), region.slot_length);
  Field store = body.field("the store");
  if (!store.slots.empty()) damaged("the store has slots");
  region.store = std::move(store.text);
  // Slots hold the placeholder, or a store written over it in place, until
  // vostc-relocate records the store it wrote and the length it took.
  if (region.store.empty() ? region.slot_length != kPlaceholderLength
                           : region.slot_length != region.store.size())
    damaged("slot length " + std::to_string(region.slot_length) + " for " +
            (region.store.empty() ? std::string("no recorded store")
                                  : "a store of " +
                                        std::to_string(region.store.size()) +
                                        " bytes"));
  const std::uint32_t count = body.u32("the operation count");
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string where = ordinal(i);
    const unsigned char code = body.byte(where);
    const unsigned char fields = body.byte(where);
    const unsigned char pad1 = body.byte(where), pad2 = body.byte(where);
    const int expected = field_count(code);
    if (expected < 0)
      damaged(where + " has the unknown opcode " + std::to_string(code));
    if (fields != expected)
      damaged(where + " (opcode " + std::to_string(code) + ") has " +
              std::to_string(fields) + " fields, not " + std::to_string(expected));
    if (pad1 != 0 || pad2 != 0) damaged(where + " has nonzero reserved bytes");
    Operation op{static_cast<Op>(code), {}};
    for (int f = 0; f < expected; ++f) op.fields.push_back(body.field(where));
    region.ops.push_back(std::move(op));
  }
  if (body.left() != 0)
    damaged(std::to_string(body.left()) + " bytes after the last operation");
  return region;
}

std::string encode_body(const Region& region) {
  std::string out;
  append_field(out, Field{region.store, {}});
  append32(out, static_cast<std::uint32_t>(region.ops.size()));
  for (const Operation& op : region.ops) {
    out += static_cast<char>(op.op);
    out += static_cast<char>(op.fields.size());
    out.append(2, '\0');
    for (const Field& field : op.fields) append_field(out, field);
  }
  return out;
}

void write_region(std::string& file, const Region& region) {
  const std::string body = encode_body(region);
  const std::uint64_t needs = std::uint64_t{kHeaderBytes} + body.size();
  if (needs > region.capacity)
    throw RegionError("the manifest needs " +
                      std::to_string(needs - region.capacity) +
                      " bytes more than the launcher's region of " +
                      std::to_string(region.capacity) + " bytes holds");
  if (region.offset > file.size() || region.capacity > file.size() - region.offset)
    damaged("capacity " + std::to_string(region.capacity) +
            " runs past the end of the file");
  char* at = file.data() + region.offset;
  std::memcpy(at, kRegionMagic, sizeof kRegionMagic);
  put32(at + 16, kRegionVersion);
  put32(at + 20, region.capacity);
  put32(at + 24, static_cast<std::uint32_t>(body.size()));
  put32(at + 28, region.slot_length);
  std::memcpy(at + kHeaderBytes, body.data(), body.size());
  std::memset(at + kHeaderBytes + body.size(), 0,
              region.capacity - kHeaderBytes - body.size());
}

}  // namespace vostc::region
