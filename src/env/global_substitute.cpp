#include "env/global_substitute.h"

#include "launcher/failure.h"

namespace vostc {

std::string_view matched_group(const Match& m, std::size_t n,
                               std::string_view text) {
  if (n >= m.groups.size() || m.groups[n].begin == Match::npos)
    throw Failure::invalid_argument("matched_group");
  return text.substr(m.groups[n].begin, m.groups[n].end - m.groups[n].begin);
}

bool VariablePattern::find(std::string_view text, std::size_t from,
                           Match& m) const {
  const char* const base = text.data();
  const char* const limit = base + text.size();
  const char* p = base + from;
  // A match can only begin at a '$'.
  while (p < limit) {
    const char* dollar =
        static_cast<const char*>(std::memchr(p, '$', static_cast<std::size_t>(limit - p)));
    if (dollar == nullptr) return false;
    const char* name_end = dollar + 1;
    while (name_end < limit && is_name_byte(static_cast<unsigned char>(*name_end)))
      ++name_end;
    if (name_end > dollar + 1) {
      const std::size_t b = static_cast<std::size_t>(dollar - base);
      const std::size_t e = static_cast<std::size_t>(name_end - base);
      m.groups[0] = {b, e};
      m.groups[1] = {b + 1, e};
      return true;
    }
    p = dollar + 1;
  }
  return false;
}

bool BytePattern::find(std::string_view text, std::size_t from,
                       Match& m) const {
  std::size_t at = text.find(byte, from);
  if (at == std::string_view::npos) return false;
  m.groups[0] = {at, at + 1};
  m.groups[1] = {};
  return true;
}

bool UnderscoreRunPattern::find(std::string_view text, std::size_t from,
                                Match& m) const {
  m.groups[1] = {};
  if (length == 0) {
    m.groups[0] = {from, from};
    return true;
  }
  const char* const base = text.data();
  const char* const limit = base + text.size();
  const char* p = base + from;
  while (static_cast<std::size_t>(limit - p) >= length) {
    const char* run = static_cast<const char*>(
        std::memchr(p, '_', static_cast<std::size_t>(limit - p)));
    if (run == nullptr) return false;
    const char* run_end = run + 1;
    while (run_end < limit && *run_end == '_' &&
           static_cast<std::size_t>(run_end - run) < length)
      ++run_end;
    if (static_cast<std::size_t>(run_end - run) == length) {
      const std::size_t b = static_cast<std::size_t>(run - base);
      m.groups[0] = {b, b + length};
      return true;
    }
    p = run_end;
  }
  return false;
}

}  // namespace vostc
