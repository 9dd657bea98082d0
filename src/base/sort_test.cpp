#include "base/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vostc {
namespace {

bool less_int(int a, int b) { return a < b; }

// Every length up to a few heaps deep, with runs of equal values, sorted
// or reversed or shuffled, against the standard library's sort; and every
// value looked up, present or not.
TEST(HeapSort, AgreesWithTheStandardSort) {
  std::mt19937 random(7);
  for (size_t n = 0; n < 70; ++n) {
    for (int shape = 0; shape < 4; ++shape) {
      std::vector<int> v(n);
      for (size_t i = 0; i < n; ++i) {
        switch (shape) {
          case 0: v[i] = static_cast<int>(i); break;
          case 1: v[i] = static_cast<int>(n - i); break;
          case 2: v[i] = static_cast<int>(random() % 5); break;
          default: v[i] = static_cast<int>(random() % 1000); break;
        }
      }
      std::vector<int> expected = v;
      std::sort(expected.begin(), expected.end());
      heap_sort(v.data(), v.size(), less_int);
      ASSERT_EQ(v, expected) << "n " << n << ", shape " << shape;
      for (int key = -1; key <= 1001; key += shape == 3 ? 7 : 1) {
        const size_t want = static_cast<size_t>(
            std::lower_bound(expected.begin(), expected.end(), key) -
            expected.begin());
        ASSERT_EQ(lower_bound(v.data(), v.size(), key, less_int), want)
            << "n " << n << ", key " << key;
        if (shape != 3 && key > static_cast<int>(n) + 1) break;
      }
    }
  }
}

}  // namespace
}  // namespace vostc
