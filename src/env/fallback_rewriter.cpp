#include "env/fallback_rewriter.h"

namespace vostc {

Bytes FallbackRewriter::operator()(Bytes s) const {
  Text out;
  return rewrite(s, out) ? out.finish() : s;
}

bool FallbackRewriter::changes(Bytes s) const {
  Match m;
  return pattern_.find(s, 0, m);
}

bool FallbackRewriter::rewrite(Bytes s, Text& out) const {
  Match first;
  if (!pattern_.find(s, 0, first)) return false;
  out.clear();
  // Each match takes `run_length` bytes of `s` and gives the root.
  const size_t runs =
      pattern_.length == 0 ? s.size() + 1 : s.size() / pattern_.length;
  out.reserve(s.size() + runs * install_root_.size());
  // The scan resumes from the run already found, which it would find
  // first again.
  struct FoundFirst {
    const UnderscoreRunPattern& pattern;
    const Match& first;
    mutable bool used = false;
    bool find(Bytes text, size_t from, Match& m) const {
      if (used) return pattern.find(text, from, m);
      used = true;
      m = first;
      return true;
    }
  };
  global_substitute(
      FoundFirst{pattern_, first},
      [this](const Match&, Bytes) -> Bytes { return install_root_; }, s, out);
  return true;
}

FallbackRewriter expandFallback(Bytes prefix, Bytes cur_executable,
                                HostKind h) {
  // For a path in the form the kernel writes (normalize would turn a
  // backslash into a slash), normalizing dirname/../3 only drops the last
  // two components: /opt/pkg/bin/vostc => /opt/pkg/3, /x/vostc => /3.
  if (h == HostKind::Posix && is_plain_absolute(cur_executable) &&
      !cur_executable.contains('\\')) {
    const Bytes dir = cur_executable.substr(0, cur_executable.rfind('/'));
    const size_t up = dir.rfind('/');
    Text root(dir.size() + 1 + storeDirName.size());
    root += dir.substr(0, up == Bytes::npos ? 0 : up);
    root += '/';
    root += storeDirName;
    return FallbackRewriter(prefix.size(), root.finish());
  }
  Text root(cur_executable.size() + 6);
  const Bytes dir = dirname_within(cur_executable, h);
  root += dir.empty() ? dirname(cur_executable, h) : dir;
  concat_onto(root, parentDirWord, h);
  concat_onto(root, storeDirName, h);
  return FallbackRewriter(prefix.size(), normalize(root.view(), h));
}

}  // namespace vostc
