// The manifest file a launcher is built from.
//
// A small line-based text file; every line is one of
//
//   # a comment            (a line whose first byte is '#'; also empty lines)
//   name WORD              the launcher executable's file name, once
//   target TEMPLATE        the program the launcher runs, once
//   set NAME TEMPLATE      one environment setting; rows apply in file order
//   set NAME               the same, setting NAME to the empty string
//
// Keyword, NAME and TEMPLATE are separated by exactly one space, and a
// TEMPLATE is the rest of the line byte for byte, spaces included; it may
// not end in a space or tab, which would be invisible in the file. WORD is
// letters, digits and ". _ + -", not beginning with one of those four; NAME
// is letters, digits and '_', the bytes a $NAME reference can name.
//
// In a TEMPLATE, @STORE@ stands for the install store. The build stores a
// slot of 86 '_' bytes in its place, for an installer to overwrite with the
// store's path, so it must stand for a whole path prefix:
//   - at the start of the template or after a byte that is not '/' or '_',
//     and not right after a $NAME reference, which would swallow it;
//   - at the end of the template or before '/', ':' or a space.
// No other run of 86 or more '_' bytes may appear, since the launcher would
// take it for a slot.
//
//   "target @STORE@/bin/prog"  => target 86 '_' + "/bin/prog", 2 slots
//   "set PATH @STORE@/bin:$PATH" => row PATH = 86 '_' + "/bin:$PATH"
//   "set X a/@STORE@"          => error: @STORE@ after '/'
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vostc {

inline constexpr std::string_view kStoreToken = "@STORE@";

struct ManifestSetting {
  std::string name;
  std::string value;  // @STORE@ already replaced by a slot
};

struct ManifestFile {
  std::string name;
  std::string target;  // @STORE@ already replaced by a slot
  std::vector<ManifestSetting> settings;
  // Every slot the launcher will hold: one per @STORE@, and one more for
  // the stored placeholder itself.
  std::size_t slots = 1;
};

// A mistake in a manifest file; line 0 when it concerns the whole file.
class ManifestError : public std::runtime_error {
 public:
  ManifestError(std::size_t line, const std::string& message)
      : std::runtime_error(message), line_(line) {}
  std::size_t line() const { return line_; }

 private:
  std::size_t line_;
};

// Parses the text of a manifest file; throws ManifestError at the first
// mistake.
ManifestFile parse_manifest(std::string_view text);

}  // namespace vostc
