/*
 * Builds the manifests the tests use. The shipped manifest is decoded once from the vostc
 * executable, the sample one is written out here, and small ones are built from lists of
 * operations. settings_of and target_of pick the `set` rows, in order, and the first target row
 * out of any of them.
 */
#include "support/manifests.h"

#include <deque>
#include <fstream>
#include <sstream>
#include <string_view>

#include "region/format.h"

namespace vostc::testing {

const LaunchManifest& shipped_manifest() {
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

std::vector<EnvSetting> settings_of(const LaunchManifest& m) {
  std::vector<EnvSetting> rows;
  for (const Operation& op : m.ops)
    if (op.op == Op::Set) rows.push_back({op.field[0], op.field[1]});
  return rows;
}

Bytes target_of(const LaunchManifest& m) {
  for (const Operation& op : m.ops)
    if (op.op == Op::Target) return op.field[0];
  // Empty when `m` has no target row.
  return {};
}

const LaunchManifest& sample_manifest() {
  // Every string is static because the manifest keeps byte views of them; locals would leave those
  // views pointing at freed memory.
  static const std::string P(86, '_');
  static const std::string pkg = P + "/i/vost-ecbbc26e";
  static const std::string target = pkg + "/bin/vostc.exe";
  // Two PATH rows, applied in order: the first puts the package's bin in front of the inherited
  // PATH, and the second appends the system directories.
  static const std::string values[] = {
      pkg + "/stublibs:" + pkg + "/lib/stublibs:$CAML_LD_LIBRARY_PATH",
      pkg + "/lib:$OCAMLPATH",
      pkg + "/man:$MAN_PATH",
      pkg + "/bin:$PATH",
      "env -i /bin/bash --norc --noprofile",
      "$PATH:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
  };
  static const LaunchManifest manifest = manifest_of(target_and_settings(
      target, {{"CAML_LD_LIBRARY_PATH", values[0]},
               {"OCAMLPATH", values[1]},
               {"MAN_PATH", values[2]},
               {"PATH", values[3]},
               {"SHELL", values[4]},
               {"PATH", values[5]}}));
  return manifest;
}

std::vector<EnvSetting> sample_settings() {
  return settings_of(sample_manifest());
}

Bytes sample_target() { return target_of(sample_manifest()); }

LaunchManifest manifest_of(const std::vector<Operation>& ops) {
  // A deque keeps each earlier copy in place as more are added, so every Slice made from it stays
  // valid.
  static std::deque<std::vector<Operation>> kept;
  kept.push_back(ops);
  return {Slice<Operation>(kept.back())};
}

std::vector<Operation> target_and_settings(
    Bytes target, const std::vector<EnvSetting>& rows) {
  std::vector<Operation> ops = {{Op::Target, {target, {}, {}}}};
  for (const EnvSetting& row : rows)
    ops.push_back({Op::Set, {row.name, row.value, {}}});
  return ops;
}

}  // namespace vostc::testing
