// Environment names chosen to collide under a fixed, unkeyed hash (FNV-1a):
// a map that hashed names that way would put every one in one run of slots
// and take time quadratic in their number to seed (seconds for 50,000
// names, minutes for the 300,000 that fit under a large stack limit). The
// map's keyed hash must seed them as fast as any other names.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "env/env_map.h"
#include "support/bytes_print.h"

namespace vostc {
namespace {

constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t fnv1a(std::string_view s) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) h = (h ^ c) * kFnvPrime;
  return h;
}

// `count` entries NAME=v whose names' FNV-1a hashes agree in their low
// `bits` bits (8 < bits <= 24): a counter, then three bytes that steer the
// hash, the first two tried in turn and the last one solved for.
std::vector<std::string> colliding_entries(std::size_t count, int bits) {
  std::uint64_t inverse = kFnvPrime;  // Newton's iteration modulo 2^64
  for (int i = 0; i < 6; ++i) inverse *= 2 - kFnvPrime * inverse;
  const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
  const std::uint64_t before_last = (0x5a5 * inverse) & mask;
  std::vector<std::string> entries;
  for (std::size_t i = 0; entries.size() < count; ++i) {
    std::string base = "F";
    base += std::to_string(i);
    const std::uint64_t h = fnv1a(base);
    for (int a = 1, found = 0; a < 256 && !found; ++a) {
      for (int b = 1; b < 256 && !found; ++b) {
        const std::uint64_t z = (((h ^ a) * kFnvPrime) ^ b) * kFnvPrime;
        const std::uint64_t c = (z ^ before_last) & mask;
        if (c == 0 || c == '=' || c > 0xFF || a == '=' || b == '=') continue;
        std::string entry = base;
        entry += {char(a), char(b), char(c), '=', 'v'};
        entries.push_back(std::move(entry));
        found = 1;
      }
    }
  }
  return entries;
}

// The best of three timings of seeding a map from `entries`.
double seconds_to_seed(const std::vector<std::string>& entries) {
  std::vector<const char*> environ;
  for (const std::string& e : entries) environ.push_back(e.c_str());
  environ.push_back(nullptr);
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    auto start = std::chrono::steady_clock::now();
    EnvMap map = seedEnvMap(environ.data(), false);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(map.size(), entries.size());
    best = std::min(best, took.count());
  }
  return best;
}

TEST(EnvMapFlood, NamesCollidingUnderAFixedHashSeedAsFastAsOthers) {
  const std::size_t count = 50000;
  // 50,000 names fill a table of 2^17 slots to less than half.
  std::vector<std::string> flood = colliding_entries(count, 17);
  for (const std::string& e : flood)
    ASSERT_EQ(fnv1a(e.substr(0, e.find('='))) & 0x1FFFF,
              fnv1a(flood[0].substr(0, flood[0].find('='))) & 0x1FFFF);
  std::vector<std::string> ordinary;
  for (std::size_t i = 0; i < count; ++i) {
    std::string entry = "F";
    entry += std::to_string(i);
    entry += "xyz=v";
    ordinary.push_back(std::move(entry));
  }

  const double usual = seconds_to_seed(ordinary);
  const double chosen = seconds_to_seed(flood);
  EXPECT_LT(chosen, 10 * usual + 0.05)
      << "colliding names: " << chosen << " s, others: " << usual << " s";
}

}  // namespace
}  // namespace vostc
