#include "env/env_map.h"

#include <cstring>
#include <string>

#include "env/global_substitute.h"

namespace vostc {

EnvMap::EnvMap(std::size_t capacity) : key_(process_hash_key()) {
  bindings_.reserve(capacity);
  std::size_t slots = 16;
  while (slots < 2 * capacity) slots *= 2;
  slots_.assign(slots, 0);
}

std::uint64_t EnvMap::hash(std::string_view name) const {
  return sip_hash(key_, name);
}

// The slot that holds `name`, or the empty slot where it would go.
std::size_t EnvMap::slot_of(std::string_view name, std::uint64_t h) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    std::uint32_t s = slots_[i];
    if (s == 0 || bindings_[s - 1].name == name) return i;
  }
}

void EnvMap::rehash(std::size_t slot_count) {
  slots_.assign(slot_count, 0);
  for (std::size_t b = 0; b < bindings_.size(); ++b)
    slots_[slot_of(bindings_[b].name, hash(bindings_[b].name))] =
        static_cast<std::uint32_t>(b + 1);
}

void EnvMap::set(std::string_view entry, std::size_t name_length) {
  Binding binding{entry.substr(0, name_length),
                  entry.substr(name_length + 1), entry};
  std::size_t slot = slot_of(binding.name, hash(binding.name));
  if (slots_[slot] != 0) {
    bindings_[slots_[slot] - 1] = binding;
    return;
  }
  bindings_.push_back(binding);
  slots_[slot] = static_cast<std::uint32_t>(bindings_.size());
  if (2 * bindings_.size() > slots_.size()) rehash(2 * slots_.size());
}

const std::string_view* EnvMap::find(std::string_view name) const {
  std::uint32_t s = slots_[slot_of(name, hash(name))];
  return s == 0 ? nullptr : &bindings_[s - 1].value;
}

std::vector<std::string_view> EnvMap::render() const {
  std::vector<std::string_view> list;
  list.reserve(bindings_.size());
  for (const Binding& b : bindings_) list.push_back(b.entry);
  return list;
}

EnvMap seedEnvMap(const char* const* environ, bool secure) {
  if (secure || environ == nullptr) return EnvMap(0);
  std::size_t count = 0;
  while (environ[count] != nullptr) ++count;
  EnvMap map(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view entry = environ[i];
    std::size_t eq = entry.find('=');
    if (eq != std::string_view::npos) map.set(entry, eq);
  }
  return map;
}

std::vector<std::string_view> expandEnv(EnvMap& map,
                                        std::span<const EnvSetting> settings,
                                        StringArena& arena) {
  const VariablePattern variable;
  auto replace = [&map](const Match& m, std::string_view text) {
    const std::string_view* value = map.find(matched_group(m, 1, text));
    return value ? *value : std::string_view();
  };
  for (const EnvSetting& setting : settings) {
    std::string entry;
    entry.reserve(setting.name.size() + 1 + setting.value.size());
    entry += setting.name;
    entry += '=';
    global_substitute(variable, replace, setting.value, entry);
    map.set(arena.keep(std::move(entry)), setting.name.size());
  }
  return map.render();
}

}  // namespace vostc
