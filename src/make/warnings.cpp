#include "make/warnings.h"

#include <string_view>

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

}  // namespace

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

std::vector<std::string> WarningScan::check(const region::OwnedOperation& op) {
  std::vector<std::string> found;
  switch (op.op) {
    case Op::Set:
    case Op::SetDefault: {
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
