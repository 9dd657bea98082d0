// One operation of a manifest region as the launcher runs it: its opcode
// and its fields, each a view of the region's bytes, NUL-terminated there.
#pragma once

#include "base/bytes.h"
#include "region/format.h"

namespace vostc::region {

// The fields are in the order format.h gives; those past field_count(op)
// are empty.
struct Operation {
  Op op;
  Bytes field[3];
};

}  // namespace vostc::region
