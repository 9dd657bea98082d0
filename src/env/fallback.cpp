#include "env/fallback.h"

#include <algorithm>

#include "launcher/launch_manifest.h"

namespace vostc {

std::string FallbackRewriter::operator()(std::string_view s) const {
  std::string out;
  if (!rewrite(s, out)) out = s;
  return out;
}

bool FallbackRewriter::changes(std::string_view s) const {
  Match m;
  return pattern_.find(s, 0, m);
}

bool FallbackRewriter::rewrite(std::string_view s, std::string& out) const {
  if (!changes(s)) return false;
  out.clear();
  // Each match takes `run_length` bytes of `s` and gives the root.
  const std::size_t runs =
      pattern_.length == 0 ? s.size() + 1 : s.size() / pattern_.length;
  out.reserve(s.size() + runs * install_root_.size());
  global_substitute(
      pattern_,
      [this](const Match&, std::string_view) -> std::string_view {
        return install_root_;
      },
      s, out);
  return true;
}

FallbackRewriter expandFallback(std::string_view prefix,
                                std::string_view cur_executable, HostKind h) {
  std::string root;
  root.reserve(cur_executable.size() + 6);
  const std::string_view dir = dirname_within(cur_executable, h);
  if (dir.empty()) {
    root = dirname(cur_executable, h);
  } else {
    root.assign(dir);
  }
  concat_onto(root, parentDirWord, h);
  concat_onto(root, storeDirName, h);
  return FallbackRewriter(prefix.size(), normalize(root, h));
}

std::vector<std::string_view> expandFallbackEnv(
    std::string_view prefix, std::vector<std::string_view> list,
    std::string_view cur_executable, HostKind h, StringArena& arena) {
  const FallbackRewriter rewriter = expandFallback(prefix, cur_executable, h);
  std::string rewritten;
  for (std::string_view& entry : list)
    if (rewriter.rewrite(entry, rewritten)) entry = arena.copy(rewritten);
  return list;
}

void rewrite_entries(const FallbackRewriter& rewriter, EnvEntries& env,
                     StringArena& arena) {
  std::string rewritten;
  auto rewrite = [&](std::size_t i) {
    const std::string_view entry = env[i];
    if (entry.size() < rewriter.run_length()) return;
    if (rewriter.rewrite(entry, rewritten))
      env.put_any(i, arena.copy(rewritten));
  };
  if (rewriter.run_length() < EnvEntries::kLongEntry) {
    for (std::size_t i = 0; i < env.size(); ++i) rewrite(i);
    return;
  }
  // Only the long entries can hold a run. Each is rewritten once: the
  // install root may hold a run itself.
  std::vector<std::uint32_t> long_entries = std::move(env.long_entries);
  std::sort(long_entries.begin(), long_entries.end());
  long_entries.erase(std::unique(long_entries.begin(), long_entries.end()),
                     long_entries.end());
  for (std::uint32_t i : long_entries) rewrite(i);
}

}  // namespace vostc
