#include "make/warnings.h"

#include <cstdint>
#include <string_view>

#include "manifest/row.h"

namespace vostc::make {

namespace {

using region::Op;

bool is_name_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '_';
}

std::string shown(char c) {
  if (c == ' ') return "a space";
  if (c >= 0x21 && c <= 0x7e) return std::string("'") + c + "'";
  static const char kHex[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
}

// Whether `text` is only a reference to `name`: "$PATH".
bool is_reference_to(std::string_view text, std::string_view name) {
  return text.size() == name.size() + 1 && text[0] == '$' && text.substr(1) == name;
}

// For `set NAME TEMPLATE`: the place of a ':' element that is only $NAME,
// which is empty wherever NAME is unbound, as "" when there is none.
std::string empty_element(std::string_view name, std::string_view text) {
  if (text.find(':') == std::string_view::npos) return "";
  std::size_t begin = 0;
  for (;;) {
    const std::size_t colon = text.find(':', begin);
    const std::string_view element =
        text.substr(begin, colon == std::string_view::npos ? colon : colon - begin);
    if (is_reference_to(element, name))
      return begin == 0 ? "first" : colon == std::string_view::npos ? "last" : "middle";
    if (colon == std::string_view::npos) return "";
    begin = colon + 1;
  }
}

// A variable whose value is a ':' list of directories, by the names such
// lists go by: PATH, PYTHONPATH, LD_LIBRARY_PATH, XDG_DATA_DIRS. Other
// values hold ':' for other reasons (ADDR=::1, TZ=:/etc/localtime).
bool is_search_path(std::string_view name) {
  return name.ends_with("PATH") || name.ends_with("PATHS") ||
         name.ends_with("DIRS");
}

// For a ':' list as written: where it has an empty element, as "" when it
// has none.
std::string literal_empty_element(std::string_view text) {
  if (text.empty()) return "";
  if (text.front() == ':') return "a ':' at its start";
  if (text.back() == ':') return "a ':' at its end";
  if (text.find("::") != std::string_view::npos) return "\"::\"";
  return "";
}

// Each slot of `field` must begin a path: at the start of the text, or
// after a byte that ends what came before (a list's ':' or ';', an
// option's '=', a ',' or a space). A store is an absolute path, so one
// written into the middle of a word names a path inside another.
std::string slot_mid_word(const region::Field& field) {
  for (std::uint32_t at : field.slots) {
    if (at == 0) continue;
    const char before = field.text[at - 1];
    if (before != ':' && before != ';' && before != '=' && before != ',' &&
        before != ' ')
      return "@STORE@ after " + shown(before) +
             " does not begin a path, so the store's path is put inside "
             "another; write @STORE@ at the start of the path, after ':', "
             "'=' or a space";
  }
  return "";
}

// @STORE@ spelled some other way; the real ones are slots by now.
std::string misspelt_store(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::size_t at = folded.find("@STORE@");
  if (at == std::string::npos) {
    at = text.find("@STORE");
    if (at == std::string_view::npos) {
      at = text.find("STORE@");
      if (at == std::string_view::npos) return "";
      return "\"STORE@\" is not the install store; write @STORE@";
    }
    return "\"@STORE\" is not the install store; write @STORE@";
  }
  // Appended in order: a literal put in front of a string is an insert at
  // its start, whose copy GCC 12 takes for a possible overlap.
  std::string message = "\"";
  message.append(text.substr(at, 7));
  message += "\" is not the install store, which is spelled in capitals; write @STORE@";
  return message;
}

// A value written in quotes, as a shell would take it: the row keeps them.
std::string quoted(std::string_view text) {
  if (text.size() < 2 || text.front() != text.back() ||
      (text.front() != '"' && text.front() != '\''))
    return "";
  return std::string("the value is in quotes, which are kept: a row takes the "
                     "rest of the line as it stands; write it without them: ") +
         std::string(text.substr(1, text.size() - 2));
}

// A clear-env name that reads as a list or a pattern it is not.
std::string odd_kept_name(std::string_view names) {
  for (std::size_t begin = 0; begin <= names.size();) {
    std::size_t end = names.find(' ', begin);
    if (end == std::string_view::npos) end = names.size();
    const std::string_view name = names.substr(begin, end - begin);
    if (name.find(',') != std::string_view::npos)
      return "clear-env keeps a variable named \"" + std::string(name) +
             "\", ',' and all; separate names by one space";
    const std::size_t glob = name.find_first_of("?[]");
    if (glob != std::string_view::npos)
      return "clear-env keeps a variable named \"" + std::string(name) +
             "\": only a final '*' makes a pattern, and " + shown(name[glob]) +
             " stands for itself";
    begin = end + 1;
  }
  return "";
}

}  // namespace

void WarningScan::check_fields(const region::OwnedOperation& op,
                               std::vector<std::string>& found) const {
  for (const region::Field& field : op.fields) {
    if (std::string what = slot_mid_word(field); !what.empty())
      found.push_back(what);
    if (std::string what = misspelt_store(field.text); !what.empty())
      found.push_back(what);
  }
  if (!op.fields.empty())
    if (std::string what = quoted(op.fields.back().text); !what.empty())
      found.push_back(what);
  const bool joins = op.op == Op::Prefix || op.op == Op::Suffix;
  // A prefix or suffix with ':' joins a search path whatever it is named.
  if ((joins && op.fields[1].text == ":") ||
      ((op.op == Op::Set || op.op == Op::SetDefault || op.op == Op::SetIfEmpty) &&
       is_search_path(op.fields[0].text))) {
    const std::string where = literal_empty_element(op.fields.back().text);
    if (!where.empty())
      found.push_back("the search path " + op.fields[0].text + " gets an empty "
                      "element from " + where + ", which it takes for the "
                      "working directory; remove the extra ':'");
  }
  if (joins && op.fields[1].text.size() > 1)
    found.push_back("the separator \"" + op.fields[1].text + "\" is " +
                    std::to_string(op.fields[1].text.size()) + " bytes, all put "
                    "between the values; a list's separator is one byte: " +
                    std::string(manifest::row_words(op.op)) + " " +
                    op.fields[0].text + " " + op.fields[1].text.substr(0, 1) +
                    " ...");
  if (op.op == Op::ClearEnv)
    if (std::string what = odd_kept_name(op.fields[0].text); !what.empty())
      found.push_back(what);
}

void WarningScan::check_template(const std::string& text,
                                 std::vector<std::string>& found) const {
  for (std::size_t at = text.find('$'); at != std::string::npos;
       at = text.find('$', at + 1)) {
    const std::size_t next = at + 1;
    if (next < text.size() && text[next] == '{') {
      std::size_t end = next + 1;
      while (end < text.size() && is_name_byte(text[end])) ++end;
      if (end < text.size() && text[end] == '}' && end > next + 1) {
        const std::string name = text.substr(next + 1, end - next - 1);
        found.push_back("\"${" + name + "}\" is not expanded, the launcher reads "
                        "only $NAME; write $" + name);
        continue;
      }
    }
    if (next == text.size() || !is_name_byte(text[next])) {
      found.push_back("'$' " +
                      (next == text.size() ? std::string("at the end")
                                           : "before " + shown(text[next])) +
                      " begins no $NAME and stays a '$'; a $NAME begins with a "
                      "letter or '_'");
      continue;
    }
    if (text[next] >= '0' && text[next] <= '9') {
      std::size_t end = next;
      while (end < text.size() && is_name_byte(text[end])) ++end;
      const std::string name = text.substr(next, end - next);
      if (!bound_.contains(name))
        found.push_back("\"$" + name + "\" reads the variable \"" + name +
                        "\", a name no shell can set, so it comes out empty; a "
                        "$NAME begins with a letter or '_'");
    }
  }
}

// A manifest written for the other kind of system runs, but finds nothing:
// its store's paths and its search paths are spelled the other system's
// way.
void WarningScan::check_system(const region::OwnedOperation& op,
                               std::vector<std::string>& found) const {
  const char* const system = windows_ ? "a Windows launcher" : "a Linux or macOS launcher";
  const char wrong_slash = windows_ ? '/' : '\\';
  const char slash = windows_ ? '\\' : '/';
  for (const region::Field& field : op.fields)
    for (std::uint32_t slot : field.slots) {
      const std::size_t after = slot + region::kPlaceholderLength;
      if (after < field.text.size() && field.text[after] == wrong_slash) {
        found.push_back(std::string("@STORE@") + wrong_slash + " goes on as the other "
                        "system's paths do, but this is " + system + "; write @STORE@" +
                        slash);
        return;
      }
    }
  const std::string wrong_separator = windows_ ? ":" : ";";
  if ((op.op == Op::Prefix || op.op == Op::Suffix) && op.fields[1].text == wrong_separator)
    found.push_back("the separator '" + wrong_separator + "' is the other system's, but "
                    "this is " + system + ", whose search paths are separated by '" +
                    (windows_ ? ";" : ":") + "'");
}

std::vector<std::string> WarningScan::check(const region::OwnedOperation& op) {
  std::vector<std::string> found;
  check_system(op, found);
  check_fields(op, found);
  switch (op.op) {
    case Op::Set:
    case Op::SetDefault:
    case Op::SetIfEmpty: {
      const std::string& name = op.fields[0].text;
      const std::string& text = op.fields[1].text;
      check_template(text, found);
      if (op.op == Op::Set && !bound_.contains(name) &&
          is_reference_to(text, name)) {
        found.push_back("where " + name + " is unbound or empty, $" + name +
                        " leaves " + name + " empty, which a search path takes "
                        "for the working directory; drop the row to keep " +
                        name + " as it is, or use prefix " + name +
                        " : ... to add to it");
      } else if (op.op == Op::Set && !bound_.contains(name)) {
        const std::string where = empty_element(name, text);
        if (!where.empty())
          found.push_back(
              "where " + name + " is unbound or empty, $" + name + " leaves the " +
              where + " ':' element empty, which a search path takes for the "
              "working directory; use " +
              (where == "first"  ? "suffix "
               : where == "last" ? "prefix "
                                 : "prefix and suffix ") +
              name + " : ... instead");
      }
      bound_.insert(name);
      break;
    }
    case Op::Prefix:
    case Op::Suffix:
      check_template(op.fields[2].text, found);
      bound_.insert(op.fields[0].text);
      break;
    case Op::Chdir:
      check_template(op.fields[0].text, found);
      break;
    case Op::Unset:
      bound_.erase(op.fields[0].text);
      break;
    case Op::Argv0Word: {
      std::string lower = op.fields[0].text;
      for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (lower == "target" || lower == "invoked")
        found.push_back("argv0 \"" + op.fields[0].text + "\" is the fixed word \"" +
                        op.fields[0].text + "\", not the mode " + lower +
                        "; write argv0 " + lower);
      break;
    }
    default:
      break;
  }
  return found;
}

std::vector<std::string> target_warnings(
    const region::OwnedOperation& target,
    const std::function<bool(const std::string&)>& exists) {
  const std::string& path = target.fields[0].text;
  if (target.fields[0].slots.empty() && !path.empty() && path[0] == '/' &&
      !exists(path))
    return {"the target " + path + " does not exist on this machine"};
  return {};
}

}  // namespace vostc::make
