// The launcher's picture of the environment: a map from name to value that
// starts as a copy of the process environment and takes the manifest's
// settings, and its rendering as the NAME=VALUE list the target receives.
#pragma once

#include <stdint.h>
#include <string.h>

#include "base/array.h"
#include "base/bytes.h"
#include "base/slice.h"
#include "base/platform.h"
#include "region/operation.h"

namespace vostc {

using region::Op;
using region::Operation;

// A $NAME setting as the settings rows of a manifest give it.
struct EnvSetting {
  Bytes name;
  Bytes value;  // may hold $NAME references
};

// envList in the form execve takes it: NAME=VALUE strings in binding
// order, each with a NUL byte right after it.
struct EnvEntries {
  Array<const char*> entries;
  // The few entries that hold NUL bytes of their own. Only a setting can
  // make one, where an installer padded a path with NUL bytes; every other
  // entry is a plain C string.
  Array<Bytes> with_nul;
  // Entries made by the settings and the fallback, with their lengths,
  // not yet looked at for NUL bytes. `settle` looks, in the modes that
  // need to know (env mode prints them, exec mode passes them to execve);
  // where mode never looks.
  Array<Bytes> made;
  // The position each of `made` was put at; a later entry put there
  // replaces it.
  Array<uint32_t> made_at;
  // The positions of the entries that may be kLongEntry bytes long or more,
  // in no order and perhaps more than once; every other entry is shorter.
  // Most variables are short, and this lets a search for long runs of bytes
  // pass them by without measuring them.
  static constexpr size_t kLongEntry = 64;
  Array<uint32_t> long_entries;
  // Bindings an `unset` took away, by position; they keep their slots in
  // the map until the list is taken, so that a later store finds them.
  // Empty while nothing was unset.
  Array<bool> removed;
  size_t removed_count = 0;

  bool is_removed(size_t i) const { return i < removed.size() && removed[i]; }

  size_t size() const { return entries.size(); }
  Bytes operator[](size_t i) const {
    for (Bytes e : with_nul)
      if (e.data() == entries[i]) return e;
    for (Bytes e : made)
      if (e.data() == entries[i]) return e;
    return entries[i];
  }
  // Puts `e` at position i (i == size() appends it).
  void put(size_t i, Bytes e) {
    if (i == entries.size()) {
      entries.push_back(e.data());
    } else {
      entries[i] = e.data();
    }
    if (e.size() >= kLongEntry)
      long_entries.push_back(static_cast<uint32_t>(i));
  }
  // put, for an entry that may hold NUL bytes.
  void put_any(size_t i, Bytes e) {
    put(i, e);
    made.push_back(e);
    made_at.push_back(static_cast<uint32_t>(i));
  }
  // Moves the made entries that hold NUL bytes to `with_nul`; afterwards
  // an entry is either there or a plain C string.
  void settle() {
    for (Bytes e : made)
      if (e.contains('\0')) with_nul.push_back(e);
    made.clear();
    made_at.clear();
  }
  Array<Bytes> views() const;
};

// One binding per name; names are compared byte for byte and the empty name
// is valid. Bindings keep the order in which their names first appeared; a
// replaced binding keeps its place. The names come from whoever starts the
// process, so the hash is keyed anew in each process: with a fixed hash,
// names chosen to collide made seeding quadratic.
//
// A binding is only a pointer to the NAME=VALUE text where it already is
// (the process environment, or an arena), so seeding copies no string and
// the rendered list is the array that execve takes. Names hold neither NUL
// nor '='.
class EnvMap {
 public:
  // An empty map: it draws its key and takes its memory when the first
  // name is stored, so that a map made only to be replaced by one that
  // seedEnvMap makes costs nothing.
  EnvMap() = default;
  // An empty map with room for `capacity` bindings.
  explicit EnvMap(size_t capacity);

  // `entry` is the whole NAME=VALUE text, with a NUL byte right after it,
  // and `name_length` the position of its first '='. It must outlive the
  // map.
  void set(Bytes entry, size_t name_length);

  // The value bound to `name`, or null. The view lives in the run's arena.
  const Bytes* find(Bytes name) const;

  // The value bound to `name`, if any, in `value`.
  bool lookup(Bytes name, Bytes& value) const;
  // lookup, for a name known to hold neither '=' nor NUL.
  bool lookup_name(Bytes name, Bytes& value) const;

  // Takes the binding of `name` away, if there is one.
  void unset(Bytes name);

  // Takes every binding away but those of `names` (separated by single
  // spaces; empty: all of them go). A name ending in '*' keeps every name
  // that begins with the bytes before it: "LC_*" keeps LC_ALL and LC_TIME.
  void unset_all_but(Bytes names);

  size_t size() const { return list_.size(); }

  // The NAME=VALUE entries, one per binding, in binding order.
  Array<Bytes> render() const;

  // The same entries without copying them; the map is left empty.
  EnvEntries take_entries();

 private:
  friend EnvMap seedEnvMap(const char* const* environ, bool secure);

  uint64_t hash(Bytes name) const;
  // The slot that holds `name`, or the empty slot where it would go.
  size_t slot_of(Bytes name, uint64_t h) const;
  bool has_name(size_t binding, Bytes name) const;
  bool has_prefix(size_t binding, Bytes begins) const;
  uint32_t slot_value(uint64_t h, size_t binding) const;
  size_t binding_of(uint32_t slot) const;
  void store(Bytes entry, size_t name_length, uint64_t h, bool may_hold_nul);
  void resize_slots(size_t slot_count);
  // A fresh key and the first slots, for a map that has none.
  void make_slots(size_t slot_count);
  void grow_slots();
  void seed(const char* const* environ, size_t count);

  HashKey key_{};
  EnvEntries list_;
  // Open addressing. A slot holds binding index + 1 in its low `shift_`
  // bits (0 is empty) and the top bits of the name's hash above them, so
  // that a probe passes other names without reading them. None at all in
  // a map that has bound no name yet.
  Array<uint32_t> slots_;
  unsigned shift_ = 0;
};

// The map of `environ` (the process environment; null counts as empty,
// and so does every environment of a process running with set-user-ID or
// set-group-ID privileges, `secure`). Entries without '=' are skipped; a
// later entry replaces an earlier one of the same name.
EnvMap seedEnvMap(const char* const* environ, bool secure);

// Applies each setting in order: its template with every $NAME replaced by
// the value `map` binds at that moment (nothing when unbound) is stored
// under its name. The new entries are kept in the run's arena. A
// privileged run (`secure`) cleans what the caller's absent values leave,
// as apply_env_operation says.
void apply_settings(EnvMap& map, Slice<EnvSetting> settings,
                    bool secure = false);

// apply_settings, then the rendered NAME=VALUE list.
Array<Bytes> expandEnv(EnvMap& map, Slice<EnvSetting> settings);

// Applies one operation of a manifest to the map, in the same way; those
// that do not touch the environment are passed over.
//   set NAME T          NAME = T expanded
//   set-default NAME T  the same, where NAME is unbound
//   set-if-empty NAME T the same, where NAME is unbound or empty
//   unset NAME          NAME unbound
//   prefix NAME SEP T   NAME = v SEP old, or v where NAME is unbound or
//                       empty; nothing where v, T expanded, is empty. An
//                       element of old (split at SEP) that v holds too is
//                       left out of old: it moves to where v puts it
//   suffix NAME SEP T   NAME = old SEP v, likewise
//   clear-env NAMES     every binding but those of NAMES taken away; a
//                       NAME ending in '*' keeps each name it begins
// A search path reads an empty or relative element against the current
// directory, which in a privileged run (`secure`) belongs to whoever runs
// the launcher. There, an empty ':'-separated element that a $NAME
// expanding to nothing leaves is dropped, a set or set-default whose value
// comes out empty that way (T only $NAME references, and ':' between
// them: `set PATH $PATH`) unsets NAME instead, since an empty search path
// is one empty element, and a prefix or suffix with the separator ':' adds
// only the elements of v that are absolute. Whatever the manifest wrote
// stays as written: "::1", ":/etc/localtime" and an empty T too.
void apply_env_operation(EnvMap& map, const Operation& op, bool secure);

// `text` with every $NAME replaced by the value `map` binds (nothing when
// unbound), appended to `out`.
void expand_into(const EnvMap& map, Bytes text, Text& out);

}  // namespace vostc
