// The help of a tool as --help prints it, and the same text as a manual
// page, so that the two cannot say different things.
//
// A help text is blocks separated by empty lines. Its first block is the
// usage ("Usage: TOOL ..." and lines that go on with the same tool). In
// the rest, a line that begins with two spaces and a term, then two or
// more spaces and text, is an entry of a list, and a line indented further
// goes on with the text of the entry above; any other line is prose. A
// block that begins "Options" or "Exit status" opens that section of the
// manual page.
//
//   entry("-o OUTPUT", "the launcher file to write")
//     => "  -o OUTPUT                  the launcher file to write\n"
//   to_manual(page) of "  -o OUTPUT   the file" => ".TP\n.B \-o OUTPUT\nthe file\n"
#pragma once

#include <string>
#include <string_view>

namespace vostc::toolkit {

// `text` filled into lines of at most 76 columns, each but the first
// preceded by `indent` spaces, with a newline after the last.
std::string fill(std::string_view text, std::size_t indent = 0);

// One entry of a list: the term at column 2, the text from column 29 (on
// the next line when the term reaches that far), filled.
std::string entry(std::string_view term, std::string_view text);

struct ManualPage {
  std::string_view name;     // "vostc-make"
  int section;               // 1
  std::string_view summary;  // the NAME line's text after the dash
  std::string_view version;  // "0.1.0"
  std::string_view help;     // a help text as described above
  std::string_view see_also; // "vostc-relocate(1), vostc-manifest(5)"
};

// The page in the man(7) macros.
std::string to_manual(const ManualPage& page);

}  // namespace vostc::toolkit
