#include "manifest/manifest_file.h"

#include "manifest/slot_record.h"

namespace vostc {

namespace {

bool is_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9');
}
bool is_name_byte(char c) { return is_alnum(c) || c == '_'; }

std::string shown(char c) {
  if (c == 0x20) return "a space";
  if (c >= 0x21 && c <= 0x7e) return std::string("'") + c + "'";
  static const char kHex[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
}

void check_word(std::string_view word, std::size_t line) {
  if (word.empty()) throw ManifestError(line, "name needs a word");
  for (char c : word)
    if (!is_alnum(c) && c != '.' && c != '_' && c != '+' && c != '-')
      throw ManifestError(line, "the name \"" + std::string(word) +
                                    "\" holds " + shown(c) +
                                    "; use letters, digits and . _ + -");
  if (!is_alnum(word[0]))
    throw ManifestError(line, "the name \"" + std::string(word) +
                                  "\" must begin with a letter or digit");
  if (word == "vostc-relocate")
    throw ManifestError(line,
                        "the name vostc-relocate belongs to the relocation tool");
}

void check_variable(std::string_view name, std::size_t line) {
  if (name.empty()) throw ManifestError(line, "set needs a variable name");
  for (char c : name)
    if (!is_name_byte(c))
      throw ManifestError(line, "the variable name \"" + std::string(name) +
                                    "\" holds " + shown(c) +
                                    "; use letters, digits and '_'");
}

// True when the text before `end` finishes with a $NAME reference, or a
// lone '$' that would begin one.
bool ends_in_reference(std::string_view text, std::size_t end) {
  std::size_t i = end;
  while (i > 0 && is_name_byte(text[i - 1])) --i;
  return i > 0 && text[i - 1] == '$';
}

// The template with every @STORE@ replaced by a slot; counts the slots.
std::string expand_template(std::string_view text, std::size_t line,
                            std::size_t& slots) {
  if (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    throw ManifestError(line, "the template ends in a blank, which would be "
                              "stored but cannot be seen; remove it");
  for (std::size_t at = text.find(kPlaceholderByte);
       at != std::string_view::npos;) {
    std::size_t end = text.find_first_not_of(kPlaceholderByte, at);
    if (end == std::string_view::npos) end = text.size();
    if (end - at >= kPlaceholderLength)
      throw ManifestError(line, "a run of " + std::to_string(end - at) +
                                    " '_' bytes would be taken for a slot; "
                                    "write @STORE@ for the install store");
    at = text.find(kPlaceholderByte, end);
  }
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = text.find(kStoreToken); at != std::string_view::npos;
       at = text.find(kStoreToken, at + kStoreToken.size())) {
    if (ends_in_reference(text, at))
      throw ManifestError(line, "@STORE@ right after a $NAME reference would "
                                "be read as part of the variable's name");
    if (at > 0 && (text[at - 1] == '/' || text[at - 1] == '_'))
      throw ManifestError(line, "@STORE@ follows " + shown(text[at - 1]) +
                                    "; it must begin a path");
    const std::size_t after = at + kStoreToken.size();
    if (after < text.size() && text[after] != '/' && text[after] != ':' &&
        text[after] != ' ')
      throw ManifestError(line, "@STORE@ is followed by " +
                                    shown(text[after]) +
                                    "; it must end the template or be "
                                    "followed by '/', ':' or a space");
    out.append(text, copied, at - copied);
    out.append(kPlaceholderLength, kPlaceholderByte);
    copied = after;
    ++slots;
  }
  out.append(text, copied);
  return out;
}

// Splits "WORD REST" at its first space; REST is empty when there is none.
std::pair<std::string_view, std::string_view> split_word(std::string_view s,
                                                         bool& had_space) {
  std::size_t space = s.find(' ');
  had_space = space != std::string_view::npos;
  if (!had_space) return {s, {}};
  return {s.substr(0, space), s.substr(space + 1)};
}

}  // namespace

ManifestFile parse_manifest(std::string_view text) {
  ManifestFile manifest;
  std::size_t name_line = 0, target_line = 0, line = 0;
  while (!text.empty()) {
    ++line;
    std::size_t newline = text.find('\n');
    std::string_view row = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size()
                                                         : newline + 1);
    if (row.find('\r') != std::string_view::npos)
      throw ManifestError(line, "carriage return; save the file with "
                                "newline-only line ends");
    if (row.find('\0') != std::string_view::npos)
      throw ManifestError(line, "NUL byte; a stored string cannot hold one");
    if (row.empty() || row[0] == '#') continue;
    bool spaced = false;
    auto [keyword, rest] = split_word(row, spaced);
    if (keyword == "name") {
      if (name_line != 0)
        throw ManifestError(line, "a second name line (the first is line " +
                                      std::to_string(name_line) + ")");
      check_word(rest, line);
      manifest.name = rest;
      name_line = line;
    } else if (keyword == "target") {
      if (target_line != 0)
        throw ManifestError(line, "a second target line (the first is line " +
                                      std::to_string(target_line) + ")");
      if (rest.empty()) throw ManifestError(line, "target needs a template");
      manifest.target = expand_template(rest, line, manifest.slots);
      target_line = line;
    } else if (keyword == "set") {
      bool has_value = false;
      auto [name, value] = split_word(rest, has_value);
      check_variable(name, line);
      if (has_value && value.empty())
        throw ManifestError(line, "the template ends in a blank, which would "
                                  "be stored but cannot be seen; remove it");
      manifest.settings.push_back(
          {std::string(name), expand_template(value, line, manifest.slots)});
    } else {
      throw ManifestError(line, "unknown keyword \"" + std::string(keyword) +
                                    "\"; a line is name, target, set, a "
                                    "# comment or empty");
    }
    if (manifest.slots > kMaxSlots)
      throw ManifestError(line, "more than " + std::to_string(kMaxSlots) +
                                    " slots");
  }
  if (name_line == 0) throw ManifestError(0, "no name line");
  if (target_line == 0) throw ManifestError(0, "no target line");
  return manifest;
}

}  // namespace vostc
