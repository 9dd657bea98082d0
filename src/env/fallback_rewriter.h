// Where an unrelocated launcher finds its store, and what it makes of a
// stored path there: the one rule that the launcher runs and that the
// tools apply when they check a launcher before anyone runs it.
#pragma once

#include "base/array.h"
#include "base/bytes.h"
#include "env/global_substitute.h"
#include "paths/path_text.h"

namespace vostc {

// The install root is the directory named storeDirName beside the one
// that holds the launcher: dirname, then parentDirWord, then storeDirName.
inline constexpr Bytes parentDirWord = "..";
inline constexpr Bytes storeDirName = "3";

class FallbackRewriter {
 public:
  FallbackRewriter(size_t run_length, Bytes install_root)
      : pattern_{run_length}, install_root_(install_root) {}

  // `s` with every run of run_length '_' bytes, leftmost first and never
  // overlapping, replaced by the install root: with a run length of 86, a
  // run of 172 gives the root twice, one of 100 the root and 14 '_'. A
  // string it leaves unchanged comes back as it is.
  Bytes operator()(Bytes s) const;

  // True when the rewriter would change `s`.
  bool changes(Bytes s) const;

  // Puts the rewrite of `s` in `out` (replacing what it held) and returns
  // true; returns false, with `out` untouched, when `s` holds no run.
  bool rewrite(Bytes s, Text& out) const;

  Bytes install_root() const { return install_root_; }
  size_t run_length() const { return pattern_.length; }

 private:
  UnderscoreRunPattern pattern_;
  Bytes install_root_;
};

// The rewriter for `prefix` (only its length counts): the install root is
// normalize(concat(concat(dirname(cur_executable), ".."), "3")), so
// /opt/pkg/bin/vostc gives /opt/pkg/3.
FallbackRewriter expandFallback(Bytes prefix, Bytes cur_executable,
                                HostKind h);

}  // namespace vostc
