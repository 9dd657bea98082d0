#include "env/env_map.h"

#include <string.h>

#include "base/platform.h"
#include "base/sort.h"
#include "base/words.h"
#include "env/global_substitute.h"
#include "env/name_case.h"
#include "env/privileged_values.h"

namespace vostc {

namespace {

// Room beyond the inherited entries for the names that the manifest's
// settings add, and for the null pointer that execve needs after the last
// entry, so that neither makes the arrays grow.
constexpr size_t kRoomForSettings = 8;

// From this many slots (64 KiB of them) the map's arrays are prefaulted.
constexpr size_t kPrefaultSlots = 16384;

}  // namespace

Array<Bytes> EnvEntries::views() const {
  Array<Bytes> out(size());
  for (size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
  return out;
}

EnvMap::EnvMap(size_t capacity) {
  list_.entries.reserve(capacity);
  list_.long_entries.reserve(16);
  size_t slots = 16;
  while (3 * slots < 4 * capacity) slots *= 2;
  // A large environment writes both arrays through, and a page fault costs
  // more than the work done on the page, so their pages are asked for at
  // once.
  if (slots >= kPrefaultSlots) {
    prefault(list_.entries.data(), capacity * sizeof(const char*));
    slots_.reserve(slots);
    prefault(slots_.data(), slots * sizeof(uint32_t));
  }
  make_slots(slots);
}

void EnvMap::make_slots(size_t slot_count) {
  key_ = process_hash_key();
  resize_slots(slot_count);
}

void EnvMap::resize_slots(size_t slot_count) {
  slots_.clear();
  slots_.resize(slot_count, 0);
  shift_ = 0;
  while ((size_t{1} << shift_) < slot_count) ++shift_;
}

namespace {

// The words of the hash see names as they compare: folded where case does
// not count.
uint64_t name_word(uint64_t word) {
  return kEnvNamesFoldCase ? fold_case_word(word) : word;
}

uint64_t load8(const char* p) {
  uint64_t word;
  memcpy(&word, p, 8);
  return word;
}

uint32_t load4(const char* p) {
  uint32_t word;
  memcpy(&word, p, 4);
  return word;
}

// The `n` bytes at `p` (n < 8) as the low bytes of a word, the rest zero,
// read from those bytes alone.
uint64_t load_short(const char* p, size_t n) {
  if (n >= 4) return load4(p) | uint64_t{load4(p + n - 4)} << (8 * (n - 4));
  if (n == 0) return 0;
  const auto byte = [p](size_t i) {
    return uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  };
  return byte(0) | byte(n / 2) | byte(n - 1);
}

constexpr uint64_t kHash0 = 0x9e3779b97f4a7c15ull;
constexpr uint64_t kHash1 = 0xff51afd7ed558ccdull;
constexpr uint64_t kHash2 = 0xc4ceb9fe1a85ec53ull;

inline uint64_t mum(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// The end of the hash of a name of `n` bytes: `seed` holds all but its
// last 16 bytes or fewer, `a` the first eight of those and `b` the rest,
// zero bytes above them. The low bits of one product see only the low bits
// of its factors; a second multiplication spreads every byte over the bits
// that pick the slot.
inline uint64_t hash_end(const HashKey& key, uint64_t seed, uint64_t a,
                         uint64_t b) {
  return mum(mum(a ^ kHash1 ^ seed, b ^ kHash2 ^ key.k1), kHash0);
}

inline uint64_t hash_seed(const HashKey& key, size_t n) {
  return kHash0 ^ key.k0 ^ n;
}

// Whole words at a time, folded in with wide multiplications: hashing the
// names is most of the work of seeding a large environment, and most names
// fit in two words, which take one multiplication. The name is cut into
// words from its first byte, the last one filled up with zero bytes (the
// length goes into the seed), so that seeding can hash a name from the
// words it reads to find the name's end. The per-process key goes into the
// seed and the last word, so which names collide cannot be known from
// outside.
uint64_t keyed_hash(const HashKey& key, Bytes name) {
  const char* p = name.data();
  size_t n = name.size();
  uint64_t seed = hash_seed(key, n);
  // All but the last 16 bytes or fewer, eight at a time.
  for (; n > 16; p += 8, n -= 8) seed = mum(seed ^ name_word(load8(p)), kHash1);
  uint64_t a, b = 0;
  if (n > 8) {
    a = load8(p);
    // The last n - 8 bytes, from a load that overlaps the first word.
    b = load8(p + n - 8) >> (8 * (16 - n));
  } else {
    a = n == 8 ? load8(p) : load_short(p, n);
  }
  return hash_end(key, seed, name_word(a), name_word(b));
}

unsigned char name_byte(char c) {
  return static_cast<unsigned char>(kEnvNamesFoldCase ? fold_case(c) : c);
}

}  // namespace

uint64_t EnvMap::hash(Bytes name) const { return keyed_hash(key_, name); }

// The entry's name ends at its first '='; `name` holds neither '=' nor NUL,
// so the comparison stops inside the entry.
bool EnvMap::has_name(size_t binding, Bytes name) const {
  const char* entry = list_.entries[binding];
  for (size_t i = 0; i < name.size(); ++i)
    if (name_byte(entry[i]) != name_byte(name[i])) return false;
  return entry[name.size()] == '=';
}

// Like has_name, for the first bytes of the name only; a name shorter than
// `begins` meets its '=' first, which `begins` does not hold.
bool EnvMap::has_prefix(size_t binding, Bytes begins) const {
  const char* entry = list_.entries[binding];
  for (size_t i = 0; i < begins.size(); ++i)
    if (entry[i] == '=' || name_byte(entry[i]) != name_byte(begins[i]))
      return false;
  return true;
}

uint32_t EnvMap::slot_value(uint64_t h, size_t binding) const {
  // The slot count stays below 2^32, so `shift_` does too.
  const uint32_t tag = static_cast<uint32_t>(h >> (32 + shift_));
  return (tag << shift_) | static_cast<uint32_t>(binding + 1);
}

size_t EnvMap::binding_of(uint32_t slot) const {
  return (slot & ((uint32_t{1} << shift_) - 1)) - 1;
}

size_t EnvMap::slot_of(Bytes name, uint64_t h) const {
  const size_t mask = slots_.size() - 1;
  const uint32_t tag = slot_value(h, 0) >> shift_;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const uint32_t s = slots_[i];
    if (s == 0) return i;
    if ((s >> shift_) == tag && has_name(binding_of(s), name)) return i;
  }
}

void EnvMap::store(Bytes entry, size_t name_length,
                   uint64_t h, bool may_hold_nul) {
  const size_t slot = slot_of(entry.substr(0, name_length), h);
  const bool bound = slots_[slot] != 0;
  const size_t binding = bound ? binding_of(slots_[slot]) : list_.size();
  // Where case does not count, a bound name keeps its spelling: a setting
  // of PATH changes an inherited Path and leaves it Path. Folding keeps
  // the length, and the entry is text made for the map.
  if (kEnvNamesFoldCase && bound && !list_.is_removed(binding))
    memcpy(const_cast<char*>(entry.data()), list_.entries[binding],
           name_length);
  if (bound && list_.is_removed(binding)) {
    list_.removed[binding] = false;
    --list_.removed_count;
  }
  if (may_hold_nul) {
    list_.put_any(binding, entry);
  } else {
    list_.put(binding, entry);
  }
  if (bound) return;
  slots_[slot] = slot_value(h, binding);
  if (4 * list_.size() > 3 * slots_.size()) grow_slots();
}

// Past three quarters full: twice the slots, and every name placed again.
void EnvMap::grow_slots() {
  resize_slots(2 * slots_.size());
  for (size_t b = 0; b < list_.size(); ++b) {
    const char* e = list_.entries[b];
    const size_t n = strcspn(e, "=");
    const uint64_t h = hash({e, n});
    slots_[slot_of({e, n}, h)] = slot_value(h, b);
  }
}

void EnvMap::set(Bytes entry, size_t name_length) {
  if (slots_.empty()) make_slots(16);
  store(entry, name_length, hash(entry.substr(0, name_length)), true);
}

bool EnvMap::lookup(Bytes name, Bytes& value) const {
  if (name.contains('=') || name.contains('\0')) return false;
  return lookup_name(name, value);
}

bool EnvMap::lookup_name(Bytes name, Bytes& value) const {
  if (slots_.empty()) return false;
  const uint32_t s = slots_[slot_of(name, hash(name))];
  if (s == 0 || list_.is_removed(binding_of(s))) return false;
  value = list_[binding_of(s)].substr(name.size() + 1);
  return true;
}

void EnvMap::unset(Bytes name) {
  if (slots_.empty()) return;
  const uint32_t s = slots_[slot_of(name, hash(name))];
  if (s == 0) return;
  const size_t binding = binding_of(s);
  if (list_.is_removed(binding)) return;
  if (list_.removed.size() < list_.size())
    list_.removed.resize(list_.size(), false);
  list_.removed[binding] = true;
  ++list_.removed_count;
}

// Only a manifest that clears the environment runs it, once, so it is built
// for size.
[[gnu::cold]] void EnvMap::unset_all_but(Bytes names) {
  if (slots_.empty()) return;
  // The kept names are found as lookups find them, so a name is kept
  // exactly where a $NAME would read it.
  Array<bool> keep;
  keep.resize(list_.size(), false);
  for (Bytes rest = names; !rest.empty();) {
    const size_t space = rest.find(' ');
    const Bytes name = rest.substr(0, space);
    if (!name.empty() && name.back() == '*') {
      // A pattern keeps every name it begins, compared as names are.
      const Bytes begins = name.substr(0, name.size() - 1);
      for (size_t b = 0; b < list_.size(); ++b)
        if (has_prefix(b, begins)) keep[b] = true;
    } else if (!name.contains('=') && !name.contains('\0')) {
      const uint32_t s = slots_[slot_of(name, hash(name))];
      if (s != 0) keep[binding_of(s)] = true;
    }
    if (space == Bytes::npos) break;
    rest.remove_prefix(space + 1);
  }
  if (list_.removed.size() < list_.size())
    list_.removed.resize(list_.size(), false);
  for (size_t b = 0; b < list_.size(); ++b) {
    if (keep[b] || list_.removed[b]) continue;
    list_.removed[b] = true;
    ++list_.removed_count;
  }
}

const Bytes* EnvMap::find(Bytes name) const {
  Bytes value;
  if (!lookup(name, value)) return nullptr;
  Bytes* found = arena().allocate_array<Bytes>(1);
  *found = value;
  return found;
}

Array<Bytes> EnvMap::render() const {
  if (list_.removed_count == 0) return list_.views();
  Array<Bytes> out(list_.size());
  for (size_t i = 0; i < list_.size(); ++i)
    if (!list_.is_removed(i)) out.push_back(list_[i]);
  return out;
}

namespace {

// Closes the gaps the unset bindings left, keeping the order of the rest;
// the long and the made entries are renumbered with them. Only a manifest
// that unsets runs it, once, so it is built for size.
[[gnu::cold]] void close_gaps(EnvEntries& list) {
  const uint32_t kGone = ~uint32_t{0};
  Array<uint32_t> moved_to(list.size());
  size_t kept = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list.is_removed(i)) {
      moved_to.push_back(kGone);
      continue;
    }
    moved_to.push_back(static_cast<uint32_t>(kept));
    list.entries[kept++] = list.entries[i];
  }
  list.entries.set_size(kept);
  size_t longs = 0;
  for (size_t k = 0; k < list.long_entries.size(); ++k)
    if (moved_to[list.long_entries[k]] != kGone)
      list.long_entries[longs++] = moved_to[list.long_entries[k]];
  list.long_entries.set_size(longs);
  // A made entry of a binding that went is no entry any more.
  size_t made = 0;
  for (size_t k = 0; k < list.made.size(); ++k) {
    if (moved_to[list.made_at[k]] == kGone) continue;
    list.made[made] = list.made[k];
    list.made_at[made++] = moved_to[list.made_at[k]];
  }
  list.made.set_size(made);
  list.made_at.set_size(made);
  list.removed = Array<bool>();
  list.removed_count = 0;
}

}  // namespace

EnvEntries EnvMap::take_entries() {
  EnvEntries out = moved(list_);
  list_ = EnvEntries();
  slots_ = Array<uint32_t>();
  shift_ = 0;
  if (out.removed_count != 0) close_gaps(out);
  return out;
}

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__

// Words read over bytes of any type.
typedef uint64_t __attribute__((may_alias)) AnyWord;

// Where an entry's name ends: its first '=', or its NUL byte when it has
// none. Whole aligned words at a time: such a read never crosses into
// another page, so it stays in memory the process can read however far
// past the entry's NUL byte it reaches. The sanitizer would take the bytes
// past it for a fault, so it does not look here.
__attribute__((no_sanitize("address"))) inline size_t name_end(
    const char* entry) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(entry);
  const AnyWord* word = reinterpret_cast<const AnyWord*>(start & ~uintptr_t{7});
  const unsigned skip = static_cast<unsigned>(start & 7);
  // The bytes of the first word before the entry read as 0xFF, neither
  // NUL nor '='.
  uint64_t v = *word | ((uint64_t{1} << (8 * skip)) - 1);
  uint64_t hit;
  while ((hit = zero_bytes(v) | bytes_equal(v, '=')) == 0) v = *++word;
  return reinterpret_cast<const char*>(word) - entry +
         static_cast<unsigned>(__builtin_ctzll(hit)) / 8;
}

// The same for the entry's NUL byte, looked for no further than `limit`
// bytes: whether the entry is at least that long.
__attribute__((no_sanitize("address"))) inline bool at_least(
    const char* entry, size_t limit) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(entry);
  const AnyWord* word = reinterpret_cast<const AnyWord*>(start & ~uintptr_t{7});
  const unsigned skip = static_cast<unsigned>(start & 7);
  uint64_t v = *word | ((uint64_t{1} << (8 * skip)) - 1);
  for (ptrdiff_t first = -static_cast<ptrdiff_t>(skip);; v = *++word, first += 8) {
    if (const uint64_t hit = zero_bytes(v))
      return static_cast<size_t>(first + __builtin_ctzll(hit) / 8) >= limit;
    if (first + 8 >= static_cast<ptrdiff_t>(limit)) return true;
  }
}

// The words an entry begins with, read to find its '=' and hashed as
// they are: a name shorter than 16 bytes is read once. Used where those 16
// bytes lie in one page, so that reading past the entry's NUL byte stays
// in memory the process can read; the bytes past the name are masked off.
// The sanitizer would take reading them for a fault, so it does not look
// here. False where the name is longer, or where the entry has no '='.
__attribute__((no_sanitize("address"))) inline bool hash_short_name(
    const HashKey& key, const char* entry, size_t& name_length,
    uint64_t& h) {
  // Read as types of no alignment that may alias any bytes, not through
  // memcpy, which the sanitizer would look into.
  typedef Block16 __attribute__((may_alias, aligned(1))) UnalignedBlock;
  typedef uint64_t __attribute__((may_alias, aligned(1))) UnalignedWord;
  const UnalignedWord* const words =
      reinterpret_cast<const UnalignedWord*>(entry);
  // Both words compared at once: each byte of `hit` is 0xFF where the
  // entry holds '=' or NUL.
  const Block16 block = *reinterpret_cast<const UnalignedBlock*>(entry);
  const Mask16 hit = (block == '=') | (block == 0);
  const uint64_t hit0 = low_half(hit), hit1 = high_half(hit);
  uint64_t a = words[0], b = 0;
  size_t n;
  // The bytes below the first hit are those below the lowest bit set.
  if (hit0 != 0) {
    n = static_cast<unsigned>(__builtin_ctzll(hit0)) / 8;
    a &= (hit0 & -hit0) - 1;
  } else if (hit1 != 0) {
    n = 8 + static_cast<unsigned>(__builtin_ctzll(hit1)) / 8;
    b = words[1] & ((hit1 & -hit1) - 1);
  } else {
    return false;
  }
  if (entry[n] != '=') return false;
  name_length = n;
  h = hash_end(key, hash_seed(key, n), a, b);
  return true;
}

// Whether `entry`'s first 16 bytes lie in one page (of 4 KiB, or a larger
// one of which that is a part).
inline bool first_words_readable(const char* entry) {
  constexpr uintptr_t kPage = 4096;
  return (reinterpret_cast<uintptr_t>(entry) & (kPage - 1)) <= kPage - 16;
}

#else

inline size_t name_end(const char* entry) {
  size_t n = 0;
  while (entry[n] != '=' && entry[n] != '\0') ++n;
  return n;
}

inline bool at_least(const char* entry, size_t limit) {
  size_t seen = 0;
  while (seen < limit && entry[seen] != '\0') ++seen;
  return seen >= limit;
}

inline bool first_words_readable(const char*) { return false; }

inline bool hash_short_name(const HashKey&, const char*, size_t&,
                            uint64_t&) {
  return false;
}

#endif

// Whether `entry` is shorter than kLongEntry because `next`, the entry
// after it, begins at most that far on with a NUL byte right before it:
// the kernel lays the environment's strings out one after the other, so
// this holds for nearly every entry without reading its value. `next`
// - 1 lies between two readable bytes less than a page apart, so it is
// readable too; it may belong to another string, which the sanitizer
// would report.
__attribute__((no_sanitize("address"))) inline bool bounded_by_next(
    const char* entry, const char* next) {
  const uintptr_t distance =
      reinterpret_cast<uintptr_t>(next) - reinterpret_cast<uintptr_t>(entry);
  return distance - 1 < EnvEntries::kLongEntry && next[-1] == '\0';
}

// Lists `binding` in `long_entries` where its entry is kLongEntry bytes
// long or more. Out of the seeding loop, which reaches it only for an
// entry that the next one's place does not show to be short.
[[gnu::noinline]] void list_if_long(Array<uint32_t>& long_entries,
                                    const char* entry, size_t binding) {
  if (at_least(entry, EnvEntries::kLongEntry))
    long_entries.push_back(static_cast<uint32_t>(binding));
}

// The name of `entry` and its hash, for an entry whose name is long or
// whose first words cross into another page; false for an entry without
// '='.
[[gnu::noinline]] bool hash_any_name(const HashKey& key, const char* entry,
                                     size_t& name_length, uint64_t& h) {
  name_length = name_end(entry);
  if (entry[name_length] == '\0') return false;
  h = keyed_hash(key, {entry, name_length});
  return true;
}

}  // namespace

// store for every entry of the process environment, with the probe of
// slot_of written out and the table's shape held in locals: this runs once
// per inherited variable, and the map was made large enough that it cannot
// grow here. An entry's name is read once, to find its '=' and to hash it;
// its value is read only where the next entry's place does not tell that
// it is short.
//
// The entries are taken kBatch at a time: every name of the batch is
// hashed and its slot asked for, then the names are bound in their order,
// so that a later duplicate still wins. The slots of a large environment
// lie at random in a table larger than the nearest caches; asked for
// together, their misses overlap instead of coming one after the other.
void EnvMap::seed(const char* const* environ, size_t count) {
  uint32_t* const slots = slots_.data();
  const size_t mask = slots_.size() - 1;
  const unsigned shift = shift_;
  const uint32_t index_mask = (uint32_t{1} << shift) - 1;
  const HashKey key = key_;
  // The map was made with room for every entry: they are written straight
  // into the array, which learns its size at the end.
  const char** const entries = list_.entries.data();
  size_t bound = list_.entries.size();
  const char* const* const end = environ + count;
  constexpr ptrdiff_t kBatch = 16;
  // The name length of an entry without '='.
  constexpr size_t kNoName = ~size_t{0};
  uint64_t hashes[kBatch];
  size_t name_lengths[kBatch];
  for (const char* const* at = environ; at != end;) {
    const char* const* const batch_end =
        end - at > kBatch ? at + kBatch : end;
    for (size_t i = 0; at + i != batch_end; ++i) {
      const char* const entry = at[i];
      // Names compare as bytes where the short path applies; folding their
      // case makes the hash too large to repeat here.
      if ((kEnvNamesFoldCase || !first_words_readable(entry) ||
           !hash_short_name(key, entry, name_lengths[i], hashes[i])) &&
          !hash_any_name(key, entry, name_lengths[i], hashes[i])) {
        name_lengths[i] = kNoName;
      } else {
        __builtin_prefetch(&slots[hashes[i] & mask], 1);
      }
    }
    for (size_t i = 0; at != batch_end; ++at, ++i) {
      const char* const entry = *at;
      const size_t name_length = name_lengths[i];
      if (name_length == kNoName) continue;
      const uint64_t h = hashes[i];
      const uint32_t tag = static_cast<uint32_t>(h >> (32 + shift));
      size_t slot = h & mask;
      size_t binding;
      for (;; slot = (slot + 1) & mask) {
        const uint32_t s = slots[slot];
        if (s == 0) {
          binding = bound++;
          slots[slot] = (tag << shift) | static_cast<uint32_t>(binding + 1);
          break;
        }
        if ((s >> shift) == tag &&
            has_name((s & index_mask) - 1, Bytes(entry, name_length))) {
          binding = (s & index_mask) - 1;
          break;
        }
      }
      entries[binding] = entry;
      if (at + 1 != end && bounded_by_next(entry, at[1])) continue;
      list_if_long(list_.long_entries, entry, binding);
    }
  }
  list_.entries.set_size(bound);
}

EnvMap seedEnvMap(const char* const* environ, bool secure) {
  if (secure || environ == nullptr) return EnvMap(kRoomForSettings);
  size_t count = 0;
  while (environ[count] != nullptr) ++count;
  EnvMap map(count + kRoomForSettings);
  map.seed(environ, count);
  return map;
}

void expand_into(const EnvMap& map, Bytes text, Text& out) {
  auto replace = [&map](const Match& m, Bytes searched) {
    Bytes value;
    // A name the pattern matched is made of name bytes only.
    map.lookup_name(matched_group(m, 1, searched), value);
    return value;
  };
  global_substitute(VariablePattern(), replace, text, out);
}

namespace {

// Room for what the references usually bring, so that an entry is written
// once and never moved as it grows.
constexpr size_t kExpansionRoom = 256;

// Where `separator` next begins in `text` at or after `from`, or npos.
size_t find_separator(Bytes text, Bytes separator, size_t from) {
  for (size_t at = text.find(separator[0], from); at != Bytes::npos;
       at = text.find(separator[0], at + 1))
    if (text.substr(at).starts_with(separator)) return at;
  return Bytes::npos;
}

// Any order serves, so long as equal elements sort together. An object,
// so that the sort and the search take it in line.
constexpr auto element_before = [](Bytes x, Bytes y) {
  if (x.size() != y.size()) return x.size() < y.size();
  return !x.empty() && memcmp(x.data(), y.data(), x.size()) < 0;
};

// The elements of `old` that `added` does not hold, each with the
// separator on the side that joins it to `added` (after it for a prefix):
// an element already there moves, as other wrapper generators have it, so
// that making a launcher again over its own environment does not grow a
// search path. The added elements are sorted once, so that a long list on
// both sides costs no more than sorting it.
void join_others(Text& entry, Bytes old, Bytes separator, Bytes added,
                 bool prefix) {
  auto put = [&](Bytes element) {
    if (prefix) entry += separator;
    entry += element;
    if (!prefix) entry += separator;
  };
  // Without a separator there are no elements to compare.
  if (separator.empty()) {
    put(old);
    return;
  }
  Array<Bytes> sorted;
  for (size_t from = 0;;) {
    const size_t at = find_separator(added, separator, from);
    const size_t end = at == Bytes::npos ? added.size() : at;
    sorted.push_back(Bytes(added.data() + from, end - from));
    if (at == Bytes::npos) break;
    from = at + separator.size();
  }
  heap_sort(sorted.data(), sorted.size(), element_before);
  for (size_t from = 0;;) {
    const size_t at = find_separator(old, separator, from);
    const size_t end = at == Bytes::npos ? old.size() : at;
    const Bytes element(old.data() + from, end - from);
    const size_t found =
        lower_bound(sorted.data(), sorted.size(), element, element_before);
    if (found == sorted.size() || element_before(element, sorted[found]))
      put(element);
    if (at == Bytes::npos) break;
    from = at + separator.size();
  }
}

}  // namespace

void apply_env_operation(EnvMap& map, const Operation& op, bool secure) {
  const Bytes name = op.field[0];
  switch (op.op) {
    case Op::SetDefault:
    case Op::SetIfEmpty: {
      Bytes bound;
      if (map.lookup_name(name, bound) &&
          (op.op == Op::SetDefault || !bound.empty()))
        return;
      [[fallthrough]];
    }
    case Op::Set: {
      const Bytes value = op.field[1];
      Text entry(name.size() + 1 + value.size() + kExpansionRoom);
      entry += name;
      entry += '=';
      if (secure) {
        // What the caller's absent values leave empty is no value at all.
        if (expand_privileged(map, value, entry, name.size() + 1)) {
          map.unset(name);
          return;
        }
      } else {
        expand_into(map, value, entry);
      }
      map.set(entry.finish(), name.size());
      return;
    }
    case Op::Unset:
      map.unset(name);
      return;
    case Op::ClearEnv:
      map.unset_all_but(op.field[0]);
      return;
    case Op::Prefix:
    case Op::Suffix: {
      const Bytes separator = op.field[1];
      Text value(op.field[2].size() + kExpansionRoom);
      if (secure) {
        expand_added_privileged(map, separator, op.field[2], value);
      } else {
        expand_into(map, op.field[2], value);
      }
      if (value.empty()) return;
      Bytes old;
      const bool joined = map.lookup_name(name, old) && !old.empty();
      Text entry(name.size() + 2 + value.size() + separator.size() +
                 old.size());
      entry += name;
      entry += '=';
      if (op.op == Op::Prefix) entry += value.view();
      if (joined)
        join_others(entry, old, separator, value.view(), op.op == Op::Prefix);
      if (op.op == Op::Suffix) entry += value.view();
      map.set(entry.finish(), name.size());
      return;
    }

    default:
      return;
  }
}

void apply_settings(EnvMap& map, Slice<EnvSetting> settings, bool secure) {
  for (const EnvSetting& setting : settings)
    apply_env_operation(map, {Op::Set, {setting.name, setting.value, {}}},
                        secure);
}

Array<Bytes> expandEnv(EnvMap& map, Slice<EnvSetting> settings) {
  apply_settings(map, settings);
  return map.render();
}

}  // namespace vostc
