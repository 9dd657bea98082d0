// The names either tool gives the new file of a launcher while putting it
// in place, and the names a killed run may have left behind.
//
// The name is short and the same for every launcher, so a launcher whose
// own name is as long as the system allows can still be relocated.
//
//   temp_name(0)                                    => ".vostc-new-AAAAAA"
//   is_leftover_name(".vostc-new-x1Y2z3", "vostc")       => true
//   is_leftover_name(".vostc-relocate-x1Y2z3", "vostc")  => true (the names
//   is_leftover_name(".vostc-make-x1Y2z3", "vostc")      => true  earlier
//       versions of each tool gave)
//   is_leftover_name(".vostc.relocate-Ab12Cd", "vostc")  => true (the name
//       earlier versions gave the new file of "vostc")
//   is_leftover_name(".vostc-new-x1Y2z", "vostc")        => false
//   is_any_leftover_name(".git.relocate-Ab12Cd")         => true
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vostc::toolkit {

inline constexpr std::string_view kTempPrefix = ".vostc-new-";

// kTempPrefix and six letters or digits drawn from `random`.
std::string temp_name(std::uint64_t random);

// Whether `entry`, a name in the directory of the launcher named
// `launcher`, is one that either tool gives a new file.
bool is_leftover_name(std::string_view entry, std::string_view launcher);

// Whether `entry` is a name either tool gives a new file, whichever
// launcher of its directory it was for.
bool is_any_leftover_name(std::string_view entry);

}  // namespace vostc::toolkit
