// What a privileged run makes of a value: the expansion of env_map.h, less
// what the caller's absent values leave in a search path. Kept apart from
// the common path, which never runs it.
#pragma once

#include <stdint.h>

#include "base/array.h"
#include "base/bytes.h"
#include "base/slice.h"
#include "env/env_map.h"

namespace vostc {

// The bytes of `value` from `from` on without the empty ':'-separated
// elements that begin at one of `holes` (offsets into `value`, where a
// $NAME expanded to nothing), in place. With a hole at each end:
// ":a::b:" => "a::b"; with none it is unchanged.
void drop_empty_elements_at(Text& value, size_t from, Slice<uint32_t> holes);

// `text` expanded onto `out`, whose value begins at `from`, without the
// empty elements that a $NAME expanding to nothing left. True when the
// value comes out empty where a $NAME expanded to nothing: the template
// was only $NAME references (and ':' between them), all empty, and the
// variable is to be unset rather than set empty, which a search path
// takes for the working directory.
bool expand_privileged(const EnvMap& map, Bytes text, Text& out, size_t from);

// The value a prefix or suffix adds, expanded onto `value`: of a ':' list
// only the elements that are absolute paths, else without the empty
// elements that absent values left.
void expand_added_privileged(const EnvMap& map, Bytes separator, Bytes text,
                             Text& value);

}  // namespace vostc
