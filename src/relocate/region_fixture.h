// Manifest regions for the unit tests, written the way a manifest reads:
// "@STORE@" in a field becomes a slot holding `slot` (the placeholder
// unless a test says otherwise).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "region/codec.h"
#include "relocate/slots.h"

namespace vostc::relocate::fixture {

using relocate::kPlaceholder;

inline region::Field field(std::string_view manifest_text,
                           std::string_view slot = kPlaceholder) {
  constexpr std::string_view kToken = "@STORE@";
  region::Field f;
  for (std::size_t at = 0;;) {
    const std::size_t token = manifest_text.find(kToken, at);
    f.text.append(manifest_text.substr(at, token - at));
    if (token == std::string_view::npos) break;
    f.slots.push_back(static_cast<std::uint32_t>(f.text.size()));
    f.text += slot;
    at = token + kToken.size();
  }
  return f;
}

inline region::OwnedOperation op(region::Op code,
                            std::vector<std::string_view> fields,
                            std::string_view slot = kPlaceholder) {
  region::OwnedOperation o{code, {}};
  for (std::string_view text : fields) o.fields.push_back(field(text, slot));
  return o;
}

// A region of `capacity` bytes whose slots hold `slot`; `store` is what it
// records (the slots' text too, if not empty).
inline region::Region region_of(std::vector<region::OwnedOperation> ops,
                                const std::string& store = "",
                                std::uint32_t capacity = region::kDefaultCapacity) {
  region::Region r;
  r.capacity = capacity;
  r.store = store;
  r.slot_length = store.empty() ? region::kPlaceholderLength
                                : static_cast<std::uint32_t>(store.size());
  r.ops = std::move(ops);
  return r;
}

}  // namespace vostc::relocate::fixture
