#include "env/fallback.h"

#include <stdint.h>

namespace vostc {

namespace {

uintptr_t address(Bytes e) { return reinterpret_cast<uintptr_t>(e.data()); }

// Sorts `v` by address, in place: a heap sort, in constant stack (the C
// library's qsort takes some 2 KiB of it).
void sort_by_address(Array<Bytes>& v) {
  const size_t n = v.size();
  auto sift_down = [&v](size_t root, size_t end) {
    for (size_t child; (child = 2 * root + 1) < end; root = child) {
      if (child + 1 < end && address(v[child]) < address(v[child + 1])) ++child;
      if (address(v[root]) >= address(v[child])) return;
      const Bytes t = v[root];
      v[root] = v[child];
      v[child] = t;
    }
  };
  for (size_t i = n / 2; i > 0; --i) sift_down(i - 1, n);
  for (size_t end = n; end > 1; --end) {
    const Bytes t = v[0];
    v[0] = v[end - 1];
    v[end - 1] = t;
    sift_down(0, end - 1);
  }
}

// The entries of a list as the rewrite reads them. Those that the settings
// made carry lengths of their own (they may hold NUL bytes); they are few,
// and are looked up by address among a sorted copy, so that reading an
// entry does not cost a pass over them, nor over the entries the rewrite
// itself adds (each entry is rewritten once). Every other entry is a C
// string.
class EntryReader {
 public:
  explicit EntryReader(const EnvEntries& env)
      : sorted_(env.with_nul.size() + env.made.size()) {
    // As EnvEntries::operator[] looks: with_nul before made.
    for (Bytes e : env.with_nul) sorted_.push_back(e);
    for (Bytes e : env.made) sorted_.push_back(e);
    sort_by_address(sorted_);
  }

  Bytes operator()(const EnvEntries& env, size_t i) const {
    const char* const at = env.entries[i];
    size_t low = 0, high = sorted_.size();
    while (low < high) {
      const size_t mid = low + (high - low) / 2;
      const char* const m = sorted_[mid].data();
      if (m == at) return sorted_[mid];
      if (address(sorted_[mid]) < reinterpret_cast<uintptr_t>(at)) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    return at;
  }

 private:
  Array<Bytes> sorted_;
};

}  // namespace

void rewrite_entries(const FallbackRewriter& rewriter, EnvEntries& env) {
  const EntryReader entry_at(env);
  auto rewrite = [&](size_t i) {
    const Bytes entry = entry_at(env, i);
    if (entry.size() < rewriter.run_length()) return;
    Text rewritten;
    if (rewriter.rewrite(entry, rewritten)) env.put_any(i, rewritten.finish());
  };
  if (rewriter.run_length() < EnvEntries::kLongEntry) {
    for (size_t i = 0; i < env.size(); ++i) rewrite(i);
    return;
  }
  // Only the long entries can hold a run. Each is rewritten once, though it
  // may be listed more than once: the install root may hold a run itself.
  const Array<uint32_t> long_entries = moved(env.long_entries);
  Array<bool> done;
  done.resize(env.size(), false);
  for (uint32_t i : long_entries) {
    if (done[i]) continue;
    done[i] = true;
    rewrite(i);
  }
}

}  // namespace vostc
