#include "base/array.h"

namespace vostc {

// Out of line: a launch finishes a dozen texts, and each call site would
// otherwise carry the growth of the array.
Bytes Text::finish() {
  bytes_.push_back('\0');
  bytes_.shrink_to_fit();
  Bytes done(bytes_.data(), bytes_.size() - 1);
  bytes_ = Array<char>();
  return done;
}

}  // namespace vostc
