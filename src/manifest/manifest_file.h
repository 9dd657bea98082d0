// The text of a manifest file: one row per line (manifest/row.h gives
// the rows), applied in file order.
//
//   # a comment            a line whose first byte is '#'; also empty lines
//   name WORD              the launcher's file name, at most once; vostc-make
//                          checks it against the file it writes
//   KEYWORD FIELD...       any other row
//
// Keyword and fields are separated by single spaces; the last field is the
// rest of the line byte for byte, spaces included, so that a TEMPLATE or an
// ARG may hold them, but a line may not end in a space or tab, which would
// be invisible in the file. `set NAME` alone sets NAME to the empty string.
// A last field that holds newlines goes on in the lines right below its
// row, each beginning with '|': a newline, then the rest of that line.
//
//   "set PATH @STORE@/bin:$PATH"   => Set {"PATH"}, {slot + "/bin:$PATH"}
//   "prefix P : a b"               => Prefix {"P"}, {":"}, {"a b"}
//   "set M one\n|two\n|"           => Set {"M"}, {"one\ntwo\n"}
//   "add-flag\n|x"                 => AddFlag {"\nx"}
//   "add-flag"                     => error: add-flag needs ARG
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "region/codec.h"

namespace vostc::manifest {

// The first byte of a line that goes on with the row above it.
inline constexpr char kContinuation = '|';

struct ManifestRow {
  std::size_t line;
  region::OwnedOperation op;
};

struct ManifestFile {
  std::string name;            // empty when no line names the launcher
  std::size_t name_line = 0;
  std::vector<ManifestRow> rows;
};

// A mistake on a line of a manifest file.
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

}  // namespace vostc::manifest
