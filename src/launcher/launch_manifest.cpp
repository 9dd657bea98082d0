#include "launcher/launch_manifest.h"

#include <stddef.h>
#include <string.h>

#include "base/array.h"
#include "base/failure.h"


namespace vostc {

namespace {

using region::kHeaderBytes;

// The build may set another capacity (VOSTC_REGION_CAPACITY in CMake).
#ifdef VOSTC_REGION_CAPACITY
constexpr uint32_t kCapacity = VOSTC_REGION_CAPACITY;
#else
constexpr uint32_t kCapacity = region::kDefaultCapacity;
#endif
static_assert(kCapacity >= kHeaderBytes + 16 && kCapacity % 16 == 0);

constexpr unsigned char le_byte(uint32_t n, int i) {
  return static_cast<unsigned char>(n >> (8 * i));
}

}  // namespace

// The region of this executable: the header of an empty manifest (no store,
// no operation) until vostc-make writes one into the file. Zero bytes fill
// it to its capacity, so that the file holds all of it.
extern "C" {
extern const unsigned char vostc_manifest_region[kCapacity];
alignas(16) const unsigned char vostc_manifest_region[kCapacity] = {
    // magic
    static_cast<unsigned char>(region::kRegionMagic[0]), 'V', 'O', 'S', 'T',
    'C', '-', 'M', 'A', 'N', 'I', 'F', 'E', 'S', 'T', 0,
    // version, capacity, body length, slot length
    le_byte(region::kRegionVersion, 0), 0, 0, 0,
    le_byte(kCapacity, 0), le_byte(kCapacity, 1), le_byte(kCapacity, 2),
    le_byte(kCapacity, 3),
    13, 0, 0, 0,
    static_cast<unsigned char>(region::kPlaceholderLength), 0, 0, 0,
    // body: the empty store field (length, slot count, NUL), no operation
    0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0};
}

namespace {

uint32_t le32(const char* p) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

[[noreturn]] void damaged(Bytes what) {
  Text message(64);
  message += "damaged launch manifest: ";
  message += what;
  fail(Failure::sys_error(message.finish()));
}

// Reads the body front to back; every read is checked against its end.
class Reader {
 public:
  explicit Reader(Bytes body) : at_(body.data()), end_(body.end()) {}

  uint32_t u32() {
    if (end_ - at_ < 4) damaged("truncated");
    const uint32_t n = le32(at_);
    at_ += 4;
    return n;
  }
  uint8_t byte() {
    if (at_ == end_) damaged("truncated");
    return static_cast<uint8_t>(*at_++);
  }
  // A field's text, where it stands; the slot offsets are the tools' own.
  Bytes field() {
    const uint32_t length = u32();
    const uint32_t slots = u32();
    if (static_cast<size_t>(end_ - at_) / 4 < slots) damaged("truncated");
    at_ += 4 * static_cast<size_t>(slots);
    if (static_cast<size_t>(end_ - at_) <= length) damaged("truncated");
    const Bytes text(at_, length);
    if (at_[length] != '\0') damaged("a field without its NUL byte");
    at_ += length + 1;
    return text;
  }

 private:
  const char* at_;
  const char* end_;
};

}  // namespace

Bytes placeholder() {
  static char run[region::kPlaceholderLength];
  memset(run, region::kPlaceholderByte, sizeof run);
  return {run, sizeof run};
}

LaunchManifest decode_manifest(Bytes bytes) {
  if (bytes.size() < kHeaderBytes) damaged("truncated");
  const uint32_t version = le32(bytes.data() + 16);
  if (version != region::kRegionVersion) damaged("unknown version");
  const uint32_t capacity = le32(bytes.data() + 20);
  const uint32_t length = le32(bytes.data() + 24);
  if (capacity > bytes.size() || capacity < kHeaderBytes ||
      length > capacity - kHeaderBytes)
    damaged("lengths out of range");
  Reader in(bytes.substr(kHeaderBytes, length));
  in.field();  // the store vostc-relocate recorded
  const uint32_t count = in.u32();
  if (count > length) damaged("truncated");
  Array<Operation> ops(count);
  ops.set_size(count);
  for (Operation& op : ops) {
    const uint8_t code = in.byte();
    const int fields = region::field_count(code);
    if (fields < 0) damaged("unknown operation");
    if (in.byte() != fields) damaged("wrong number of fields");
    in.byte();
    in.byte();
    op.op = static_cast<Op>(code);
    // The fields are taken as they stand: a name that vostc-make would
    // refuse (empty, or holding '=' or NUL) still makes one binding, and
    // one that holds NUL an entry that execve refuses.
    for (int f = 0; f < 3; ++f) op.field[f] = f < fields ? in.field() : Bytes();
  }
  return {placeholder(), Slice<Operation>(ops.data(), ops.size()),
          "----where", "----env"};
}

namespace {

LaunchManifest manifest;
bool decoded = false;

}  // namespace

const LaunchManifest& launch_manifest() {
  if (decoded) return manifest;
  // The region's bytes are changed in the file after the build, so the
  // compiler must not fold what it knows of them: the empty asm hides
  // where the pointer came from, and every byte is read from the file.
  const unsigned char* region = vostc_manifest_region;
  __asm__("" : "+r"(region));
  manifest = decode_manifest(
      Bytes(reinterpret_cast<const char*>(region), kCapacity));
  decoded = true;
  return manifest;
}

}  // namespace vostc
