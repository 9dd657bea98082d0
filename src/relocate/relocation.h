// Planning a relocation: which slots of a launcher's bytes to rewrite, and
// the bytes that result. Nothing here touches a file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vostc::relocate {

struct RelocationRequest {
  std::string store;                // the new store, already checked
  std::optional<std::string> from;  // the store an earlier relocation wrote
};

struct RelocationPlan {
  std::vector<std::size_t> offsets;  // of every slot, in file order
  std::string current_text;          // what each slot holds now
  std::string new_text;              // what each slot will hold
  std::string bytes;                 // the whole file, slots rewritten

  bool changes() const { return current_text != new_text; }
};

// Finds the slots of the launcher whose file holds `bytes`: runs of '_'
// for a launcher never relocated, the padded `from` store otherwise. Their
// number must be the one the launcher's slot record states; anything else
// throws ToolError and nothing is planned.
RelocationPlan plan_relocation(std::string_view bytes,
                               const RelocationRequest& request);

}  // namespace vostc::relocate
