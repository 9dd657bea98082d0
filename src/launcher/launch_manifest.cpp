#include "launcher/launch_manifest.h"

#include <stddef.h>
#include <string.h>

#include "base/array.h"
#include "base/failure.h"
#include "region/reader.h"

namespace vostc {

namespace {

using region::kHeaderBytes;

constexpr uint32_t kCapacity = kManifestCapacity;
static_assert(kCapacity >= kHeaderBytes + 16 && kCapacity % 16 == 0);

// In a section of its own (format.h), where the tools look for it.
#ifdef __APPLE__
#define VOSTC_REGION_PLACE [[gnu::section(VOSTC_MACHO_REGION_SECTION)]]
#else
#define VOSTC_REGION_PLACE [[gnu::section(VOSTC_REGION_SECTION)]]
#endif

// AddressSanitizer pads each global with a red zone, which would grow the
// section past the region's capacity and let the tools read it as larger.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOSTC_REGION_UNPADDED [[clang::no_sanitize("address")]]
#endif
#endif
#ifndef VOSTC_REGION_UNPADDED
#define VOSTC_REGION_UNPADDED
#endif

constexpr unsigned char le_byte(uint32_t n, int i) {
  return static_cast<unsigned char>(n >> (8 * i));
}

}  // namespace

// The region of this executable: the header of an empty manifest (no store,
// no operation) until vostc-make writes one into the file. Zero bytes fill
// it to its capacity, so that the file holds all of it.
extern "C" {
extern const unsigned char vostc_manifest_region[kCapacity];
alignas(16) VOSTC_REGION_PLACE VOSTC_REGION_UNPADDED const unsigned char
    vostc_manifest_region[kCapacity] = {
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

[[noreturn]] void damaged(Bytes what) {
  Text message(64 + what.size());
  message += "damaged launch manifest: ";
  message += what;
  fail(Failure::sys_error(message.finish()));
}

}  // namespace

LaunchManifest decode_manifest(Bytes bytes) {
  region::RegionView region;
  region::Fault fault;
  if (!region::read_region(bytes, region, fault)) damaged(fault.text());
  Array<Operation> ops(region.op_count);
  ops.set_size(region.op_count);
  region::OpReader reader(region);
  // The names are the tools' to check: one that vostc-make refuses (empty,
  // or holding '=') still makes one binding here.
  for (Operation& op : ops) op = reader.next();
  return {Slice<Operation>(ops.data(), ops.size())};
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
