// The seed of a test that draws random moments (kills, races): taken from
// VOSTC_TEST_SEED when it is set, so that a failing run can be repeated,
// and from the system otherwise.
#pragma once

#include <algorithm>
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

// How many rounds a test that races or kills a tool runs, of the `n` it
// runs in a release build. Under the sanitizers every run of a tool costs
// about ten times as much, and what they look for, a bad access on the
// tool's path, shows in a few rounds as well as in many; the release
// build's rounds hunt the rare moment.
constexpr int rounds(int n) {
#if VOSTC_SANITIZED
  return std::max(n / 4, std::min(n, 6));
#else
  return n;
#endif
}

// What a failure shows beside its message (through SCOPED_TRACE).
inline std::string seed_note(unsigned seed) {
  return "seed " + std::to_string(seed) + " (VOSTC_TEST_SEED=" +
         std::to_string(seed) + " repeats it)";
}

}  // namespace vostc::testing
