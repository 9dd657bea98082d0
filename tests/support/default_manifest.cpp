/*
 * Reads the manifest that the build wrote into the vostc executable and builds small manifests
 * from lists of operations. The executable is read once, and its manifest is decoded by the
 * launcher's own decoder. default_settings and default_target pick rows out of that decoded
 * manifest.
 */
#include "support/default_manifest.h"

#include <deque>
#include <fstream>
#include <sstream>
#include <string_view>

#include "region/format.h"

namespace vostc::testing {

const LaunchManifest& default_manifest() {
  // The executable is read on the first call only, and later calls reuse the same bytes.
  static const std::string file = [] {
    std::ifstream in(VOSTC_BINARY, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }();
  static const LaunchManifest manifest = [] {
    const std::string_view magic(region::kRegionMagic,
                                 sizeof region::kRegionMagic);
    const std::size_t at = file.find(magic);
    return decode_manifest(Bytes(file.data() + at, file.size() - at));
  }();
  return manifest;
}

std::vector<EnvSetting> default_settings() {
  std::vector<EnvSetting> rows;
  for (const Operation& op : default_manifest().ops)
    if (op.op == Op::Set) rows.push_back({op.field[0], op.field[1]});
  return rows;
}

Bytes default_target() {
  for (const Operation& op : default_manifest().ops)
    if (op.op == Op::Target) return op.field[0];
  return {};
}

LaunchManifest manifest_of(const std::vector<Operation>& ops) {
  // A deque, because push_back never moves the elements already in it, so the Slice in each
  // earlier manifest keeps pointing at its own copy.
  static std::deque<std::vector<Operation>> kept;
  kept.push_back(ops);
  // Unlike the shipped manifest, this one gets the launcher's placeholder and the "----where" and
  // "----env" words from here.
  return {placeholder(), Slice<Operation>(kept.back()), "----where", "----env"};
}

std::vector<Operation> target_and_settings(
    Bytes target, const std::vector<EnvSetting>& rows) {
  std::vector<Operation> ops = {{Op::Target, {target, {}, {}}}};
  for (const EnvSetting& row : rows)
    ops.push_back({Op::Set, {row.name, row.value, {}}});
  return ops;
}

}  // namespace vostc::testing
