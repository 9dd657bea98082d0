// The install-root fallback: every run of the placeholder's length of '_'
// bytes that an installer left in a stored path is replaced by a root found
// beside the launcher itself.
#pragma once

#include "base/array.h"
#include "base/bytes.h"
#include "env/env_map.h"
#include "env/fallback_rewriter.h"
#include "paths/path_text.h"

namespace vostc {

// Every entry of `env` with the rewriter applied, in place; the entries it
// changes are kept in the run's arena, the others stay where they are.
void rewrite_entries(const FallbackRewriter& rewriter, EnvEntries& env);

}  // namespace vostc
