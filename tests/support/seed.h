// The seed of a test that draws random moments (kills, races): taken from
// VOSTC_TEST_SEED when it is set, so that a failing run can be repeated,
// and from the system otherwise.
#pragma once

#include <cstdlib>
#include <random>
#include <string>

namespace vostc::testing {

inline unsigned test_seed() {
  const char* given = std::getenv("VOSTC_TEST_SEED");
  if (given != nullptr && *given != '\0')
    return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
  return std::random_device{}();
}

// What a failure shows beside its message (through SCOPED_TRACE).
inline std::string seed_note(unsigned seed) {
  return "seed " + std::to_string(seed) + " (VOSTC_TEST_SEED=" +
         std::to_string(seed) + " repeats it)";
}

}  // namespace vostc::testing
