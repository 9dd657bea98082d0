// The word-at-a-time fold of environment names must agree with the byte
// fold for every byte in every position, whatever its neighbours are.
#include "env/name_case.h"

#include <gtest/gtest.h>

#include <string.h>

namespace vostc {
namespace {

TEST(NameCase, WordFoldIsByteFold) {
  const unsigned char neighbours[] = {0x00, 'Z', '[', '@', 'A', 0x80, 0xC1,
                                      0xDA, 0xFF};
  for (unsigned char n : neighbours) {
    for (int b = 0; b < 256; ++b) {
      for (int at = 0; at < 8; ++at) {
        unsigned char bytes[8];
        memset(bytes, n, 8);
        bytes[at] = static_cast<unsigned char>(b);
        uint64_t word;
        memcpy(&word, bytes, 8);
        const uint64_t folded = fold_case_word(word);
        unsigned char out[8];
        memcpy(out, &folded, 8);
        for (int i = 0; i < 8; ++i)
          ASSERT_EQ(out[i], static_cast<unsigned char>(
                                fold_case(static_cast<char>(bytes[i]))))
              << "byte " << b << " at " << at << ", neighbour " << int(n);
      }
    }
  }
}

}  // namespace
}  // namespace vostc
