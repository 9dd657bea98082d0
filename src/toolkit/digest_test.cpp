/*
 * Tests sha256 and sha1 against fixed known digests. It also tests them against the sha256sum and
 * sha1sum tools, on lengths chosen around the block and padding boundaries. Both tests compare
 * lowercase hex strings made by `hex`.
 */
#include "toolkit/digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/process.h"
#include "support/temp_tree.h"

namespace vostc::toolkit {
namespace {

template <typename Digest>
std::string hex(const Digest& digest) {
  std::string out;
  // Two hex digits plus the terminating NUL that snprintf writes.
  char two[3];
  for (std::uint8_t byte : digest) {
    std::snprintf(two, sizeof two, "%02x", byte);
    out += two;
  }
  return out;
}

TEST(Digest, KnownVectors) {
  struct Case {
    std::string input, sha256, sha1;
  };
  // 1,000,000 bytes is exactly 15625 blocks, so its padding is a lone block that starts with 0x80.
  const std::string million(1000000, 'a');
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // 56 bytes: the length no longer fits the block, so padding takes two.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 60));
    EXPECT_EQ(hex(sha256(c.input)), c.sha256);
    EXPECT_EQ(hex(sha1(c.input)), c.sha1);
  }
}

// Every length about the block and padding boundaries, and a page, against
// the system's own tools.
TEST(Digest, AgreesWithTheSystemTools) {
  testing::TempDir dir;
  const std::string path = dir / "input";
  std::string bytes;
  // 55 and 56 straddle the one-or-two padding block limit, and 119 and 120 straddle the same limit
  // in the second block. 63 to 65 and 127 to 129 sit at block ends, and 4096 is a page.
  for (std::size_t n : {1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 4096, 5000}) {
    bytes.clear();
    for (std::size_t i = 0; i < n; ++i)
      bytes += static_cast<char>((i * 131 + n * 7) & 0xff);
    testing::write_file(path, bytes);
    for (const char* tool : {"/usr/bin/sha256sum", "/usr/bin/sha1sum"}) {
      SCOPED_TRACE(std::string(tool) + " of " + std::to_string(n) + " bytes");
      // The test needs both tools at these paths; a nonzero exit stops this length.
      testing::RunResult r = testing::run({tool, {tool, path}, {}, "", {}});
      ASSERT_EQ(r.status, 0) << r.err;
      // The tools print the digest, a space, then the file name; only the digest is kept.
      const std::string expected = r.out.substr(0, r.out.find(' '));
      EXPECT_EQ(std::string(tool).find("256") != std::string::npos
                    ? hex(sha256(bytes)) : hex(sha1(bytes)),
                expected);
    }
  }
}

}  // namespace
}  // namespace vostc::toolkit
