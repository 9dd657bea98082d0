#include "manifest/manifest_file.h"

#include "manifest/row.h"

namespace vostc::manifest {

namespace {

std::string keyword_list() {
  std::string list;
  for (Keyword k = Keyword::Name;; k = static_cast<Keyword>(static_cast<int>(k) + 1)) {
    list += keyword_info(k).word;
    if (k == kLastKeyword) break;
    list += ", ";
  }
  return list;
}

// Splits the fields of a row: each but the last ends at the next space, and
// the last is the rest. Fewer than `count` leave the vector short.
std::vector<std::string_view> split_fields(std::string_view rest, int count) {
  std::vector<std::string_view> fields;
  while (static_cast<int>(fields.size()) + 1 < count) {
    const std::size_t space = rest.find(' ');
    if (space == std::string_view::npos) break;
    fields.push_back(rest.substr(0, space));
    rest.remove_prefix(space + 1);
  }
  fields.push_back(rest);
  return fields;
}

}  // namespace

ManifestFile parse_manifest(std::string_view text) {
  ManifestFile manifest;
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    lines.push_back(text.substr(0, newline));
    text.remove_prefix(newline == std::string_view::npos ? text.size()
                                                         : newline + 1);
  }
  // Line i (from 0), checked for what no line may hold as it is reached,
  // so that the first mistake in the file is the one reported.
  auto checked = [&lines](std::size_t i) {
    const std::size_t line = i + 1;
    const std::string_view row = lines[i];
    if (row.find('\r') != std::string_view::npos)
      throw ManifestError(line, "carriage return; save the file with "
                                "newline-only line ends");
    if (row.find('\0') != std::string_view::npos)
      throw ManifestError(line, "NUL byte; a stored string cannot hold one");
    if (line == 1 && row.starts_with("\xef\xbb\xbf"))
      throw ManifestError(line, "a byte-order mark; save the file without one");
    if (!row.empty() && row[0] != '#' &&
        (row.back() == ' ' || row.back() == '\t'))
      throw ManifestError(line, "the line ends in a blank, which would be "
                                "stored but cannot be seen; remove it");
    return row;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t line = i + 1;
    const std::string_view row = checked(i);
    if (row.empty() || row[0] == '#') continue;
    if (row[0] == kContinuation)
      throw ManifestError(line, "a '|' line goes on with the last field of the "
                                "row right above it, and there is none");
    // A keyword is the line's first word; an indented row or comment
    // would otherwise read as the unknown keyword "".
    if (row[0] == ' ' || row[0] == '\t')
      throw ManifestError(line, "the line begins with a blank; rows and # "
                                "comments begin at the first column");
    const std::size_t space = row.find(' ');
    const std::string_view word = row.substr(0, space);
    if (word.find('\t') != std::string_view::npos)
      throw ManifestError(line, "a tab after \"" +
                                    std::string(word.substr(0, word.find('\t'))) +
                                    "\"; fields are separated by one space");
    const KeywordInfo* info = find_keyword(word);
    if (info == nullptr)
      throw ManifestError(line, "unknown keyword \"" + std::string(word) +
                                    "\"; a line is " + keyword_list() +
                                    ", a # comment or empty");
    std::vector<std::string_view> fields;
    if (space != std::string_view::npos)
      fields = split_fields(row.substr(space + 1), info->fields);
    // An empty field but the last is two spaces in a row.
    for (std::size_t f = 0; f + 1 < fields.size(); ++f)
      if (fields[f].empty())
        throw ManifestError(line, "two spaces in a row; fields are separated "
                                  "by one space");
    if (space != std::string_view::npos && space + 1 < row.size() &&
        row[space + 1] == ' ')
      throw ManifestError(line, "two spaces in a row; fields are separated "
                                "by one space");
    // The '|' lines below a row go on with its last field, one newline
    // before each; a last field that begins with one is left off the row's
    // own line, which may not end in a blank.
    std::string continued;
    const bool goes_on =
        i + 1 < lines.size() && lines[i + 1].starts_with(kContinuation);
    if (goes_on) {
      if (static_cast<int>(fields.size()) + 1 == info->fields) fields.emplace_back();
      continued = fields.empty() ? std::string() : std::string(fields.back());
      while (i + 1 < lines.size() && lines[i + 1].starts_with(kContinuation)) {
        continued += '\n';
        continued += checked(++i).substr(1);
      }
      if (!fields.empty()) fields.back() = continued;
    }
    // `set NAME` alone sets the empty string; `clear-env` alone keeps no
    // variable.
    if (info->last_optional && static_cast<int>(fields.size()) + 1 == info->fields)
      fields.emplace_back();
    if (static_cast<int>(fields.size()) != info->fields)
      throw ManifestError(line, std::string(info->word) + " needs " +
                                    std::string(info->fields_usage));
    try {
      if (info->keyword == Keyword::Name) {
        if (manifest.name_line != 0)
          throw RowError("a second name line (the first is line " +
                         std::to_string(manifest.name_line) + ")");
        check_name_word(fields[0]);
        manifest.name = fields[0];
        manifest.name_line = line;
      } else {
        manifest.rows.push_back({line, make_operation(info->keyword, fields)});
      }
    } catch (const RowError& error) {
      throw ManifestError(line, error.what());
    }
  }
  return manifest;
}

}  // namespace vostc::manifest
