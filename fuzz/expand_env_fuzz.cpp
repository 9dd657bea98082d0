// Seeding the environment map and applying settings to it, against a model
// built on std::map: the same bindings come out, one entry per name, and a
// template without '$' is stored as it is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/arena.h"
#include "env/env_map.h"
#include "support/bytes_print.h"
#include "fuzz_input.h"
#include "reference.h"

using namespace vostc;
using namespace vostc::fuzz;

namespace {

using Model = std::map<std::string, std::string, std::less<>>;

std::string expand_in_model(std::string_view text, const Model& model) {
  return reference_substitute(
      text, variable_at, 0, [&](std::size_t b, std::size_t e) -> std::string {
        auto it = model.find(text.substr(b + 1, e - b - 1));
        return it == model.end() ? std::string() : it->second;
      });
}

std::vector<std::string> rendered(const Model& model) {
  std::vector<std::string> out;
  for (const auto& [name, value] : model) out.push_back(name + "=" + value);
  return out;
}

}  // namespace

// Input: a byte that chooses the number of settings and whether the process
// counts as privileged, then NUL-separated pieces: environment entries
// first, then a name and a template for each setting.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzInput in(data, size);
  const unsigned char head = in.byte();
  const bool secure = head & 0x80;
  const std::size_t setting_count = head % 8;

  std::vector<std::string> pieces;
  while (!in.empty()) pieces.emplace_back(in.until('\0'));
  const std::size_t setting_pieces = std::min(pieces.size(), 2 * setting_count);
  const std::size_t entry_count = pieces.size() - setting_pieces;

  std::vector<const char*> environ;
  for (std::size_t i = 0; i < entry_count; ++i)
    environ.push_back(pieces[i].c_str());
  environ.push_back(nullptr);

  Model model;
  if (!secure) {
    for (std::size_t i = 0; i < entry_count; ++i) {
      std::string_view entry = pieces[i];
      std::size_t eq = entry.find('=');
      if (eq != std::string_view::npos)
        model[std::string(entry.substr(0, eq))] = entry.substr(eq + 1);
    }
  }
  EnvMap map = seedEnvMap(environ.data(), secure);
  FUZZ_CHECK(map.size() == model.size());
  for (const auto& [name, value] : model) {
    const Bytes* found = map.find(name);
    FUZZ_CHECK(found != nullptr, name);
    FUZZ_CHECK(*found == value, sv(*found), value);
  }

  std::vector<EnvSetting> settings;
  for (std::size_t i = entry_count; i + 1 < pieces.size(); i += 2)
    settings.push_back({pieces[i], pieces[i + 1]});
  std::vector<std::string_view> list = svs(expandEnv(map, settings));
  for (const EnvSetting& s : settings) {
    std::string value = expand_in_model(sv(s.value), model);
    if (!s.value.contains('$'))
      FUZZ_CHECK(value == sv(s.value), value, sv(s.value));
    model[str(s.name)] = std::move(value);
  }

  // One entry per binding, each NUL-terminated for execve; the order is free.
  std::vector<std::string> actual(list.begin(), list.end());
  for (std::string_view entry : list)
    FUZZ_CHECK(entry.data()[entry.size()] == '\0', entry);
  std::sort(actual.begin(), actual.end());
  std::vector<std::string> expected = rendered(model);
  std::sort(expected.begin(), expected.end());
  FUZZ_CHECK(actual.size() == expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i)
    FUZZ_CHECK(actual[i] == expected[i], actual[i], expected[i]);
  arena().release();
  return 0;
}
