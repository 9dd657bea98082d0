/*
 * Formats command help text for a terminal and turns the same text into a roff manual page. fill
 * wraps words greedily at 76 columns, and entry uses it to set a term at column 2 with its text
 * aligned at column 29. to_manual reads the help as lines: it lifts a leading "Usage: " block into
 * SYNOPSIS, gives blocks headed "Options" or "Exit status" their own sections, and maps
 * two-space-indented lines to tagged paragraphs and unindented lines to plain paragraphs, passing
 * all text through roff.
 */
#include "toolkit/help_page.h"

#include <vector>

namespace vostc::toolkit {

namespace {

constexpr std::size_t kWidth = 76;
constexpr std::size_t kTextColumn = 29;

// A trailing newline adds no empty last line, while "a\n\nb" gives "a", "", "b"; to_manual uses
// the empty lines as block breaks.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::size_t leading_spaces(std::string_view line) {
  const std::size_t n = line.find_first_not_of(' ');
  return n == std::string_view::npos ? line.size() : n;
}

// Text for roff: a backslash and a minus sign spelled as roff spells them,
// and a line kept from being read as a request.
std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  // A line starting with a period or apostrophe would be taken by roff as a request; the
  // zero-width \& in front keeps it as text.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Only ASCII letters change; used for the page name in the .TH line.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

std::string fill(std::string_view text, std::size_t indent) {
  std::string out;
  std::size_t column = 0;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // A word wraps only when the line already holds more than the indent, so a word longer than
    // the width stays on a line of its own. Continuation lines start at `indent`, but the first
    // line is never indented here.
    if (column > indent && column + 1 + word.size() > kWidth) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
    } else if (!out.empty()) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return out + "\n";
}

std::string entry(std::string_view term, std::string_view text) {
  std::string line = "  " + std::string(term);
  // A term of 26 characters or more leaves no room for a space before column 29, so its text
  // starts on the next line; "--help" gives "  --help" padded with 21 spaces.
  if (line.size() + 1 >= kTextColumn) line += "\n" + std::string(kTextColumn, ' ');
  else line.append(kTextColumn - line.size(), ' ');
  // Filled as if the whole line were text, then the first column restored.
  std::string filled = fill(std::string(kTextColumn, 'x') + " " + std::string(text),
                            kTextColumn);
  // The 29 placeholder characters and their space make the first line wrap as if it began at
  // column 29, and are then cut off. Their width equals the indent, so the first real word is
  // never pushed down.
  return line + filled.substr(kTextColumn + 1);
}

std::string to_manual(const ManualPage& page) {
  // The section number picks the title: 1 for commands, any other number for file formats.
  std::string out = ".TH " + upper(page.name) + " " + std::to_string(page.section) +
                    " \"\" \"vostc " + std::string(page.version) + "\" \"" +
                    (page.section == 1 ? "User Commands" : "File Formats") + "\"\n";
  out += ".SH NAME\n" + roff(page.name) + " \\- " + roff(page.summary) + "\n";
  std::vector<std::string_view> lines = split_lines(page.help);
  std::size_t i = 0;
  // The synopsis runs to the first empty line; the first line loses its seven-character "Usage: ",
  // later ones their leading spaces.
  if (!lines.empty() && lines[0].starts_with("Usage: ")) {
    out += ".SH SYNOPSIS\n.nf\n";
    for (; i < lines.size() && !lines[i].empty(); ++i) {
      std::string_view line = lines[i];
      line.remove_prefix(i == 0 ? 7 : leading_spaces(line));
      out += roff(line) + "\n";
    }
    out += ".fi\n";
  }
  out += ".SH DESCRIPTION\n";
  bool block_start = true;   // after an empty line
  bool in_prose = false;     // a paragraph is open
  for (; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) {
      block_start = true;
      in_prose = false;
      continue;
    }
    // A block headed exactly "Options:" is only a heading and is dropped; any other "Options..."
    // or "Exit status..." line stays as the first text of its section.
    if (block_start && line.starts_with("Options")) {
      out += ".SH OPTIONS\n";
      in_prose = false;
      if (line == "Options:") {
        block_start = false;
        continue;
      }
    } else if (block_start && line.starts_with("Exit status")) {
      out += ".SH \"EXIT STATUS\"\n";
      in_prose = false;
    }
    block_start = false;
    const std::size_t indent = leading_spaces(line);
    // Two spaces mark a term, and its text follows the first run of two or more spaces: "  -o FILE
    // write here" gives term "-o FILE" and text "write here".
    if (indent == 2) {
      const std::size_t gap = line.find("  ", 2);
      const std::string_view term = line.substr(2, gap == std::string_view::npos
                                                       ? std::string_view::npos
                                                       : gap - 2);
      out += ".TP\n\\fB" + roff(term) + "\\fR\n";
      if (gap != std::string_view::npos)
        out += roff(line.substr(leading_spaces(line.substr(gap)) + gap)) + "\n";
      // Closing the paragraph makes prose that follows a term list open a new .PP.
      in_prose = false;
    } else if (indent > 2) {
      out += roff(line.substr(indent)) + "\n";
    } else {
      // Opens a paragraph only once, however many lines it has.
      if (!in_prose) out += ".PP\n";
      in_prose = true;
      out += roff(line) + "\n";
    }
  }
  if (!page.see_also.empty())
    out += ".SH \"SEE ALSO\"\n" + roff(page.see_also) + "\n";
  return out;
}

}  // namespace vostc::toolkit
