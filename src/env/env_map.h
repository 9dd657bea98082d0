// The launcher's picture of the environment: a map from name to value that
// starts as a copy of the process environment and takes the manifest's
// settings, and its rendering as the NAME=VALUE list the target receives.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "env/sip_hash.h"
#include "env/string_arena.h"
#include "launcher/launch_manifest.h"

namespace vostc {

// One binding per name; names are compared byte for byte and the empty name
// is valid. Bindings keep the order in which their names first appeared; a
// replaced binding keeps its place. The names come from whoever starts the
// process, so the table's hash is keyed anew in each process: with a fixed
// hash, names chosen to collide made seeding quadratic.
class EnvMap {
 public:
  explicit EnvMap(std::size_t capacity = 0);

  // `entry` is the whole NAME=VALUE text, with a NUL byte right after it,
  // and `value` the part after the first '='. Both must outlive the map.
  void set(std::string_view entry, std::size_t name_length);

  // The value bound to `name`, or null.
  const std::string_view* find(std::string_view name) const;

  std::size_t size() const { return bindings_.size(); }

  // The NAME=VALUE entries, one per binding, in binding order.
  std::vector<std::string_view> render() const;

 private:
  struct Binding {
    std::string_view name, value, entry;
  };
  std::uint64_t hash(std::string_view name) const;
  std::size_t slot_of(std::string_view name, std::uint64_t h) const;
  void rehash(std::size_t slot_count);

  HashKey key_;
  std::vector<Binding> bindings_;
  std::vector<std::uint32_t> slots_;  // binding index + 1; 0 is empty
};

// The map of `environ` (the process environment; null counts as empty,
// and so does every environment of a process running with set-user-ID or
// set-group-ID privileges, `secure`). Entries without '=' are skipped; a
// later entry replaces an earlier one of the same name.
EnvMap seedEnvMap(const char* const* environ, bool secure);

// Applies each setting in order: its template with every $NAME replaced by
// the value `map` binds at that moment (nothing when unbound) is stored
// under its name. Returns the rendered NAME=VALUE list.
std::vector<std::string_view> expandEnv(EnvMap& map,
                                        std::span<const EnvSetting> settings,
                                        StringArena& arena);

// True when the process runs with set-user-ID or set-group-ID privileges.
bool process_is_secure();

}  // namespace vostc
