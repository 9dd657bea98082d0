/*
 * Builds the staging name from kTempPrefix and six characters drawn from `random`. It recognises
 * every staging name, current or from earlier versions, only as an exact prefix followed by
 * exactly six alphabet characters.
 */
#include "toolkit/temp_name.h"

namespace vostc::toolkit {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLength = 6;

// A name one character short or long, or with any trailing character outside kAlphabet, does not
// match.
bool ends_in_random_part(std::string_view entry, std::string_view prefix) {
  if (entry.size() != prefix.size() + kRandomLength || !entry.starts_with(prefix))
    return false;
  return entry.substr(prefix.size()).find_first_not_of(kAlphabet) ==
         std::string_view::npos;
}

}  // namespace

std::string temp_name(std::uint64_t random) {
  std::string name(kTempPrefix);
  for (std::size_t i = 0; i < kRandomLength; ++i) {
    // Writes `random` in base 62, least significant digit first, and drops anything beyond six
    // digits.
    name += kAlphabet[random % kAlphabet.size()];
    random /= kAlphabet.size();
  }
  return name;
}

bool is_leftover_name(std::string_view entry, std::string_view launcher) {
  for (std::string_view prefix : {kTempPrefix, std::string_view(".vostc-relocate-"),
                                  std::string_view(".vostc-make-")})
    if (ends_in_random_part(entry, prefix)) return true;
  std::string earlier(1, '.');
  earlier.append(launcher).append(".relocate-");
  return ends_in_random_part(entry, earlier);
}

bool is_any_leftover_name(std::string_view entry) {
  constexpr std::string_view kEarlierInfix = ".relocate-";
  const std::size_t tail = kEarlierInfix.size() + kRandomLength;
  // For a name shaped ".L.relocate-" plus six characters, L is taken as the launcher:
  // ".git.relocate-Ab12Cd" is 20 bytes with a 16-byte tail, so L is "git".
  if (entry.size() > tail && entry[0] == '.' &&
      entry.substr(entry.size() - tail, kEarlierInfix.size()) == kEarlierInfix)
    return is_leftover_name(entry, entry.substr(1, entry.size() - tail - 1));
  return is_leftover_name(entry, {});
}

}  // namespace vostc::toolkit
