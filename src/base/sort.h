// Sorting and searching for the launcher, in constant stack: the C
// library's qsort takes some 2 KiB of it, and a launch sorts every time a
// search path is joined to what was there.
#pragma once

#include <stddef.h>

namespace vostc {

// Sorts v[0, n) by `less`, in place: a heap sort, n log n whatever the
// input and no recursion.
template <typename T, typename Less>
void heap_sort(T *v, size_t n, Less less) {
  auto sift_down = [v, &less](size_t root, size_t end) {
    for (size_t child; (child = 2 * root + 1) < end; root = child) {
      if (child + 1 < end && less(v[child], v[child + 1])) ++child;
      if (!less(v[root], v[child])) return;
      const T t = v[root];
      v[root] = v[child];
      v[child] = t;
    }
  };
  for (size_t i = n / 2; i > 0; --i) sift_down(i - 1, n);
  for (size_t end = n; end > 1; --end) {
    const T t = v[0];
    v[0] = v[end - 1];
    v[end - 1] = t;
    sift_down(0, end - 1);
  }
}

// The first index of v[0, n), sorted by `less`, whose element is not
// before `key`; n if there is none.
template <typename T, typename Key, typename Less>
size_t lower_bound(const T *v, size_t n, const Key &key, Less less) {
  size_t low = 0, high = n;
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if (less(v[mid], key)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

}  // namespace vostc
