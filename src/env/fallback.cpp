#include "env/fallback.h"

#include <stdint.h>

#include "base/sort.h"

namespace vostc {

namespace {

// Entries in the order of their addresses.
bool before(Bytes a, Bytes b) {
  return reinterpret_cast<uintptr_t>(a.data()) <
         reinterpret_cast<uintptr_t>(b.data());
}

// The entries of a list as the rewrite reads them. Those that the settings
// made carry lengths of their own (they may hold NUL bytes); they are few,
// and are looked up by address among a sorted copy, so that reading an
// entry does not cost a pass over them, nor over the entries the rewrite
// itself adds (each entry is rewritten once). Every other entry is a C
// string.
// Only the rare lists need it (see rewrite_entries), so it is built for
// size.
class EntryReader {
 public:
  [[gnu::cold]] explicit EntryReader(const EnvEntries& env)
      : sorted_(env.with_nul.size() + env.made.size()) {
    // As EnvEntries::operator[] looks: with_nul before made.
    for (Bytes e : env.with_nul) sorted_.push_back(e);
    for (Bytes e : env.made) sorted_.push_back(e);
    heap_sort(sorted_.data(), sorted_.size(), before);
  }

  Bytes operator()(const EnvEntries& env, size_t i) const {
    const char* const at = env.entries[i];
    const size_t found =
        lower_bound(sorted_.data(), sorted_.size(), Bytes(at, 0), before);
    if (found < sorted_.size() && sorted_[found].data() == at)
      return sorted_[found];
    return at;
  }

 private:
  Array<Bytes> sorted_;
};

}  // namespace

void rewrite_entries(const FallbackRewriter& rewriter, EnvEntries& env) {
  auto rewrite = [&](size_t i, Bytes entry) {
    if (entry.size() < rewriter.run_length()) return;
    Text rewritten;
    if (rewriter.rewrite(entry, rewritten)) env.put_any(i, rewritten.finish());
  };
  if (rewriter.run_length() < EnvEntries::kLongEntry) {
    const EntryReader entry_at(env);
    for (size_t i = 0; i < env.size(); ++i) rewrite(i, entry_at(env, i));
    return;
  }
  // Only the long entries can hold a run. Each is rewritten once, though it
  // may be listed more than once: the install root may hold a run itself.
  // The made entries still in their places come first, with the lengths
  // they carry; the rewrite adds to them, and what it adds is done.
  const Array<uint32_t> long_entries = moved(env.long_entries);
  // One bit an entry: a large environment's list is long, and its entries
  // are rarely long.
  Array<uint64_t> done_bits;
  done_bits.resize(env.size() / 64 + 1, 0);
  auto first_time = [&done_bits](size_t i) {
    uint64_t& word = done_bits[i / 64];
    const uint64_t bit = uint64_t{1} << (i % 64);
    if ((word & bit) != 0) return false;
    word |= bit;
    return true;
  };
  const size_t made = env.made.size();
  for (size_t k = 0; k < made; ++k) {
    const size_t i = env.made_at[k];
    const Bytes entry = env.made[k];
    if (env.entries[i] != entry.data() || !first_time(i)) continue;
    rewrite(i, entry);
  }
  // The rest are C strings, but for those with NUL bytes of their own that
  // an earlier settle set apart.
  if (!env.with_nul.empty()) {
    const EntryReader entry_at(env);
    for (uint32_t i : long_entries)
      if (first_time(i)) rewrite(i, entry_at(env, i));
    return;
  }
  for (uint32_t i : long_entries)
    if (first_time(i)) rewrite(i, Bytes(env.entries[i]));
}

}  // namespace vostc
