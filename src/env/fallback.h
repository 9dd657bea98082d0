// The install-root fallback: every run of the placeholder's length of '_'
// bytes that an installer left in a stored path is replaced by a root found
// beside the launcher itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "env/env_map.h"
#include "env/global_substitute.h"
#include "env/string_arena.h"
#include "paths/path_text.h"

namespace vostc {

class FallbackRewriter {
 public:
  FallbackRewriter(std::size_t run_length, std::string install_root)
      : pattern_{run_length}, install_root_(std::move(install_root)) {}

  // `s` with every run of run_length '_' bytes, leftmost first and never
  // overlapping, replaced by the install root: with a run length of 86, a
  // run of 172 gives the root twice, one of 100 the root and 14 '_'.
  std::string operator()(std::string_view s) const;

  // True when the rewriter would change `s`.
  bool changes(std::string_view s) const;

  // Puts the rewrite of `s` in `out` (replacing what it held) and returns
  // true; returns false, with `out` untouched, when `s` holds no run.
  bool rewrite(std::string_view s, std::string& out) const;

  const std::string& install_root() const { return install_root_; }
  std::size_t run_length() const { return pattern_.length; }

 private:
  UnderscoreRunPattern pattern_;
  std::string install_root_;
};

// The rewriter for `prefix` (only its length counts): the install root is
// normalize(concat(concat(dirname(cur_executable), ".."), "3")), so
// /opt/pkg/bin/vostc gives /opt/pkg/3.
FallbackRewriter expandFallback(std::string_view prefix,
                                std::string_view cur_executable, HostKind h);

// `list` with one rewriter for `prefix` applied to every entry, in order.
// Entries that it leaves unchanged are passed on as they are.
std::vector<std::string_view> expandFallbackEnv(
    std::string_view prefix, std::vector<std::string_view> list,
    std::string_view cur_executable, HostKind h, StringArena& arena);

// Every entry of `env` with the rewriter applied, in place; the entries it
// changes are kept in `arena`, the others stay where they are.
void rewrite_entries(const FallbackRewriter& rewriter, EnvEntries& env,
                     StringArena& arena);

}  // namespace vostc
