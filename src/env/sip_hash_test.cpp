#include "env/sip_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace vostc {
namespace {

// The reference vectors of SipHash-2-4: key 00 01 .. 0f, message 00 01 ..
// of each length shown.
TEST(SipHash, MatchesTheReferenceVectors) {
  const HashKey key{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
  struct Case {
    std::size_t length;
    std::uint64_t hash;
  } cases[] = {
      {0, 0x726fdb47dd0e0e31ull},
      {1, 0x74f839c593dc67fdull},
      {15, 0xa129ca6149be45e5ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string message;
    for (std::size_t i = 0; i < c.length; ++i) message += static_cast<char>(i);
    EXPECT_EQ(sip_hash(key, message), c.hash);
  }
}

}  // namespace
}  // namespace vostc
