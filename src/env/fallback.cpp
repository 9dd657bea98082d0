#include "env/fallback.h"

#include "launcher/launch_manifest.h"

namespace vostc {

std::string FallbackRewriter::operator()(std::string_view s) const {
  return global_substitute(
      pattern_,
      [this](const Match&, std::string_view) -> std::string_view {
        return install_root_;
      },
      s);
}

bool FallbackRewriter::changes(std::string_view s) const {
  Match m;
  return pattern_.find(s, 0, m);
}

FallbackRewriter expandFallback(std::string_view prefix,
                                std::string_view cur_executable, HostKind h) {
  std::string parent = concat(dirname(cur_executable, h), parentDirWord, h);
  return FallbackRewriter(prefix.size(),
                          normalize(concat(parent, storeDirName, h), h));
}

std::vector<std::string_view> expandFallbackEnv(
    std::string_view prefix, std::vector<std::string_view> list,
    std::string_view cur_executable, HostKind h, StringArena& arena) {
  const FallbackRewriter rewrite = expandFallback(prefix, cur_executable, h);
  for (std::string_view& entry : list)
    if (rewrite.changes(entry)) entry = arena.keep(rewrite(entry));
  return list;
}

}  // namespace vostc
