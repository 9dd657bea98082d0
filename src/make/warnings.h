// Rows a launcher stores as written but that almost surely say something
// other than what their writer meant: vostc-make warns of them, and
// refuses them with --strict.
//
//   set P ${HOME}/x          => "${HOME}" is not expanded; write $HOME
//   set P a-$-b              => '$' before '-' begins no $NAME
//   set P $5/x               => "$5" reads the variable "5", which no shell sets
//   set PYTHONPATH /s:$PYTHONPATH (PYTHONPATH not set by an earlier row)
//                            => an empty ':' element where it is unbound
//   set PATH $PATH           => the whole value empty where it is unbound
//   argv0 Invoked            => the word "Invoked", not the mode invoked
//   target /no/such/file     => does not exist on this machine
//   set P @STORE@\bin        => a Windows path, for a Linux or macOS launcher
//   prefix PATH ; @STORE@/bin => Windows's separator, for the same
//   set P @STORE@/bin        => a POSIX path, for a Windows launcher
//   set PATH /opt/x/bin:     => an empty element, the working directory
//   prefix PATH :: /x        => a separator of two bytes
//   chdir /opt@STORE@/x      => @STORE@ inside a word; @store@ misspelt
//   set A "hello world"      => the quotes are kept
//   clear-env HOME,TERM      => one name, ',' and all
//
// A '$' before a digit is a mistake only where the name it begins is one
// no earlier row of the manifest sets: the launcher reads "$1X" as the
// variable "1X", which no shell can export, so only the manifest itself
// could have meant it.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "region/codec.h"

namespace vostc::make {

// The rows of one launcher, in the order it applies them.
class WarningScan {
 public:
  // `windows`: the launcher is a Windows one.
  explicit WarningScan(bool windows) : windows_(windows) {}

  // The warnings for `op`, the next row; each a sentence without the
  // row's place. Whether a target exists is left to target_warnings.
  std::vector<std::string> check(const region::OwnedOperation& op);

 private:
  void check_template(const std::string& text, std::vector<std::string>& found) const;
  void check_system(const region::OwnedOperation& op,
                    std::vector<std::string>& found) const;
  // What a row's fields show whatever its operation: where @STORE@ stands
  // and how it is spelled, quotes, empty search-path elements, separators,
  // the names a clear-env keeps.
  void check_fields(const region::OwnedOperation& op,
                    std::vector<std::string>& found) const;

  bool windows_;
  std::set<std::string> bound_;  // by earlier rows
};

// The warnings for the target a launcher runs; `exists` says whether an
// absolute path names a file on this machine, false only where it surely
// does not.
std::vector<std::string> target_warnings(
    const region::OwnedOperation& target,
    const std::function<bool(const std::string&)>& exists);

}  // namespace vostc::make
