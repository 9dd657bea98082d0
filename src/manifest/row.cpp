#include "manifest/row.h"

#include <array>

namespace vostc::manifest {

namespace {

using region::Field;
using region::Op;
using region::OwnedOperation;

constexpr std::array<KeywordInfo, 13> kKeywords = {{
    {Keyword::Name, "name", 1, "WORD", {}, false, false,
     "OUTPUT's file name, which it must match; with -d, the launcher's name"},
    {Keyword::Target, "target", 1, "TEMPLATE", {"path"}, false, false,
     "the program to run, a plain path (no '$'), absolute for the launcher's "
     "kind (/usr/bin/x, or C:\\x\\y.exe for a Windows launcher) or beginning "
     "with @STORE@; required, the last one counts"},
    {Keyword::Set, "set", 2, "NAME TEMPLATE", {"name", "template"}, true, true,
     "NAME = TEMPLATE, $NAME expanded; empty when TEMPLATE is left out"},
    {Keyword::SetDefault, "set-default", 2, "NAME TEMPLATE", {"name", "template"},
     true, false, "the same, only where NAME is unbound"},
    {Keyword::SetIfEmpty, "set-if-empty", 2, "NAME TEMPLATE", {"name", "template"},
     true, false, "the same, where NAME is unbound or empty"},
    {Keyword::Unset, "unset", 1, "NAME", {"name"}, true, false,
     "NAME unbound"},
    {Keyword::Prefix, "prefix", 3, "NAME SEP TEMPLATE",
     {"name", "separator", "template"}, true, false,
     "the value in front of NAME's, joined by SEP when NAME is bound and not "
     "empty; NAME is left as it was when the value comes out empty; an "
     "element of NAME's value that the value holds too moves to the front "
     "with it"},
    {Keyword::Suffix, "suffix", 3, "NAME SEP TEMPLATE",
     {"name", "separator", "template"}, true, false,
     "the same, behind NAME's value"},
    {Keyword::AddFlag, "add-flag", 1, "ARG", {"argument"}, false, false,
     "one argument, spaces and all, before the caller's arguments"},
    {Keyword::AppendFlag, "append-flag", 1, "ARG", {"argument"}, false, false,
     "the same, after the caller's arguments"},
    {Keyword::Argv0, "argv0", 1, "target|invoked|WORD", {"word"}, false, false,
     "the program's argument 0: its path (the default), the launcher's own "
     "as given, or WORD"},
    {Keyword::Chdir, "chdir", 1, "TEMPLATE", {"template"}, false, false,
     "the directory the program starts in"},
    {Keyword::ClearEnv, "clear-env", 1, "[NAME...]", {"names"}, false, true,
     "every variable bound at this row unbound, but the NAMEs, separated by "
     "single spaces (the program starts from an environment of these and "
     "what later rows set); a NAME ending in '*' keeps each name it begins"},
}};

bool is_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9');
}
bool is_name_byte(char c) { return is_alnum(c) || c == '_'; }

std::string shown(char c) {
  if (c == 0x20) return "a space";
  if (c == 0) return "a NUL byte";
  if (c >= 0x21 && c <= 0x7e) return std::string("'") + c + "'";
  static const char kHex[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
}

}  // namespace

std::string listed(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += i + 1 == bytes.size() ? " or " : ", ";
    text += shown(bytes[i]);
  }
  return text;
}

namespace {

// Every field is checked for runs an installer would take for a slot,
// before @STORE@ puts the real ones in.
void check_runs(std::string_view text) {
  for (std::size_t at = text.find(region::kPlaceholderByte);
       at != std::string_view::npos;) {
    std::size_t end = text.find_first_not_of(region::kPlaceholderByte, at);
    if (end == std::string_view::npos) end = text.size();
    if (end - at >= region::kPlaceholderLength)
      throw RowError("a run of " + std::to_string(end - at) +
                     " '_' bytes would be taken for a slot; write @STORE@ for "
                     "the install store");
    at = text.find(region::kPlaceholderByte, end);
  }
}

// A field stored as it stands: a separator or an argv0 word.
Field literal(std::string_view text) {
  check_runs(text);
  if (text.find(kStoreToken) != std::string_view::npos)
    throw RowError("@STORE@ stands for the install store only in a target, a "
                   "template or a flag");
  return {std::string(text), {}};
}

Field variable(std::string_view name) {
  if (name.empty()) throw RowError("the variable name is empty");
  // A NUL byte would cut the message short, so that name is not shown.
  if (name.find('\0') != std::string_view::npos)
    throw RowError("the variable name holds a NUL byte, which would end it in "
                   "the environment");
  if (name.find('=') != std::string_view::npos)
    throw RowError("the variable name \"" + std::string(name) +
                   "\" holds '=', which would end it in the environment");
  for (char c : name)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
      throw RowError("the variable name \"" + std::string(name) + "\" holds " +
                     shown(c) + "; a name holds no blank or control byte");
  check_runs(name);
  return {std::string(name), {}};
}

// The names a clear-env keeps, each a variable's name or the beginning of
// names followed by '*', one space between two: "HOME TERM LC_*"; empty
// keeps none.
Field kept_names(std::string_view names) {
  for (std::string_view rest = names; !rest.empty();) {
    const std::size_t space = rest.find(' ');
    const std::string_view name = rest.substr(0, space);
    if (name.empty())
      throw RowError("two spaces in a row; the names are separated by one "
                     "space");
    const std::size_t star = name.find('*');
    if (star != std::string_view::npos && star + 1 != name.size())
      throw RowError("\"" + std::string(name) + "\" holds a '*' before its "
                     "end; a pattern is the beginning of names followed by "
                     "one '*' (LC_*)");
    // A lone '*' keeps every name, which clearing nothing does too.
    if (name != "*") variable(name.substr(0, star));
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
    if (rest.empty())
      throw RowError("the names end in a space, which would be stored but "
                     "cannot be seen; remove it");
  }
  return {std::string(names), {}};
}

// True when the text before `end` finishes with a $NAME reference, or a
// lone '$' that would begin one.
bool ends_in_reference(std::string_view text, std::size_t end) {
  std::size_t i = end;
  while (i > 0 && is_name_byte(text[i - 1])) --i;
  return i > 0 && text[i - 1] == '$';
}

// The text with every @STORE@ replaced by a slot, whose offsets it
// records. `expands` says whether $NAME references are expanded in it.
Field with_slots(std::string_view text, bool expands) {
  check_runs(text);
  Field field;
  std::size_t copied = 0;
  for (std::size_t at = text.find(kStoreToken); at != std::string_view::npos;
       at = text.find(kStoreToken, at + kStoreToken.size())) {
    if (expands && ends_in_reference(text, at))
      throw RowError("@STORE@ right after a $NAME reference would be read as "
                     "part of the variable's name");
    if (at > 0 && kStoreNotAfter.find(text[at - 1]) != std::string_view::npos)
      throw RowError("@STORE@ follows " + shown(text[at - 1]) +
                     "; it must begin a path");
    const std::size_t after = at + kStoreToken.size();
    // A Windows launcher's paths go on after the store with '\\'.
    // The end of one of a value's lines ends a path as the text's end does.
    if (after < text.size() && text[after] != '\n' &&
        kStoreBefore.find(text[after]) == std::string_view::npos)
      throw RowError("@STORE@ is followed by " + shown(text[after]) +
                     "; it must end the text or be followed by " +
                     listed(kStoreBefore));
    field.text.append(text, copied, at - copied);
    field.slots.push_back(static_cast<std::uint32_t>(field.text.size()));
    field.text.append(region::kPlaceholderLength, region::kPlaceholderByte);
    copied = after;
  }
  field.text.append(text, copied);
  return field;
}

Field target(std::string_view path) {
  if (path.empty()) throw RowError("the target is empty");
  // The rest of its row, so it may hold spaces (C:\Program Files\...).
  if (path.find('$') != std::string_view::npos)
    throw RowError("the target holds '$'; it is run as a plain path, in which "
                   "no $NAME is expanded");
  // A relative target would be looked for wherever the launcher is run
  // from, which whoever runs it chooses. Which absolute form suits the
  // launcher is a question for its file (target_kind_fault).
  if (path[0] != '/' && !is_windows_absolute(path) &&
      !path.starts_with(kStoreToken))
    throw RowError("the target \"" + std::string(path) +
                   "\" is neither an absolute path nor begins with @STORE@");
  return with_slots(path, false);
}

// A field a row cannot leave out: only set's TEMPLATE and clear-env's
// names may be absent from a row, and so empty.
std::string_view template_not_empty(std::string_view text) {
  if (text.empty())
    throw RowError("the template is empty, which no row can hold; leave the "
                   "row out");
  return text;
}

// A flag or a directory: an empty one could not be written as a row.
std::string_view not_empty(std::string_view text, const char* what) {
  if (text.empty()) throw RowError(std::string("the ") + what + " is empty");
  return text;
}

// A separator is a field before the last, which a row ends at a space.
Field separator(std::string_view text) {
  if (text.empty())
    throw RowError("the separator is empty, which no row can hold (it would "
                   "be two spaces in a row); write set NAME TEMPLATE$NAME");
  if (text.find(' ') != std::string_view::npos)
    throw RowError("the separator \"" + std::string(text) +
                   "\" holds a space, which only a row's last field can");
  return literal(text);
}

// What a manifest row cannot hold, wherever the field comes from, so that
// --show prints every launcher as rows vostc-make takes back. Only the last
// field may hold newlines: a manifest goes on with it on '|' lines.
void check_line_bytes(const std::vector<std::string_view>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string_view f = fields[i];
    const bool last = i + 1 == fields.size();
    if (!last && f.find('\n') != std::string_view::npos)
      throw RowError("a field holds a newline, which only a row's last field "
                     "can");
    if (f.find('\r') != std::string_view::npos)
      throw RowError("a field holds a carriage return, which no manifest line "
                     "can");
    // A row's fields are separated by one space, so its last, the rest of
    // the row, cannot begin with one (no other field holds a space at all).
    if (last && !f.empty() && f[0] == ' ')
      throw RowError("the field \"" + std::string(f) +
                     "\" begins with a space, which no row can hold: fields "
                     "are separated by one space");
    if (!last) continue;
    for (std::size_t end = f.find('\n'); end != std::string_view::npos;
         end = f.find('\n', end + 1))
      if (end > 0 && (f[end - 1] == ' ' || f[end - 1] == '\t'))
        throw RowError("a line of the field ends in a blank, which would be "
                       "stored but cannot be seen; remove it");
    if (!f.empty() && (f.back() == ' ' || f.back() == '\t'))
      throw RowError("the field ends in a blank, which would be stored but "
                     "cannot be seen; remove it");
  }
}

OwnedOperation argv0(std::string_view mode) {
  if (mode == "target") return {Op::Argv0Target, {}};
  if (mode == "invoked") return {Op::Argv0Invoked, {}};
  if (mode.empty()) throw RowError("argv0 needs target, invoked or a word");
  return {Op::Argv0Word, {literal(mode)}};
}

}  // namespace

bool is_windows_absolute(std::string_view p) {
  auto slash = [](char c) { return c == '\\' || c == '/'; };
  const bool letter = !p.empty() && ((p[0] >= 'A' && p[0] <= 'Z') ||
                                     (p[0] >= 'a' && p[0] <= 'z'));
  if (p.size() >= 3 && letter && p[1] == ':' && slash(p[2])) return true;
  // \\server\share: both names present.
  if (p.size() < 5 || !slash(p[0]) || !slash(p[1]) || slash(p[2])) return false;
  const std::size_t share = p.find_first_of("\\/", 2);
  return share != std::string_view::npos && share + 1 < p.size() &&
         !slash(p[share + 1]);
}

std::optional<std::string> target_kind_fault(const region::Field& target,
                                             bool windows) {
  // A target behind a slot is the store's, which vostc-relocate checks.
  if (!target.slots.empty() && target.slots[0] == 0) return std::nullopt;
  const std::string& path = target.text;
  if (windows && !is_windows_absolute(path))
    return "the target \"" + path + "\" is not an absolute Windows path (" +
           "C:\\dir\\prog.exe or \\\\server\\share\\prog.exe), which a " +
           "Windows launcher needs, nor begins with @STORE@";
  if (!windows && (path.empty() || path[0] != '/'))
    return "the target \"" + path + "\" is a Windows path; this launcher " +
           "is not a Windows one and needs an absolute path such as " +
           "/usr/bin/prog";
  return std::nullopt;
}

std::optional<std::string> windows_argument0_fault(std::string_view word) {
  if (word.find('"') != std::string_view::npos)
    return "argument 0 \"" + std::string(word) +
           "\" holds '\"', which a Windows command line cannot pass first";
  if (word.find_first_of(" \t") != std::string_view::npos && word.back() == '\\')
    return "argument 0 \"" + std::string(word) +
           "\" holds a blank and ends in '\\', which Windows programs would "
           "split two ways once it is quoted";
  return std::nullopt;
}

std::span<const KeywordInfo> keywords() { return kKeywords; }

std::string row_usage(const KeywordInfo& info) {
  std::string usage = std::string(info.word) + " ";
  const std::string_view fields = info.fields_usage;
  if (!info.last_optional || fields.starts_with('[')) return usage + std::string(fields);
  const std::size_t last = fields.rfind(' ') + 1;
  return usage + std::string(fields.substr(0, last)) + "[" +
         std::string(fields.substr(last)) + "]";
}

const KeywordInfo* find_keyword(std::string_view word) {
  for (const KeywordInfo& info : kKeywords)
    if (info.word == word) return &info;
  return nullptr;
}

const KeywordInfo& keyword_info(Keyword keyword) {
  return kKeywords[static_cast<std::size_t>(keyword)];
}

const KeywordInfo& keyword_of(Op op) {
  switch (op) {
    case Op::Target: return keyword_info(Keyword::Target);
    case Op::Set: return keyword_info(Keyword::Set);
    case Op::SetDefault: return keyword_info(Keyword::SetDefault);
    case Op::SetIfEmpty: return keyword_info(Keyword::SetIfEmpty);
    case Op::Unset: return keyword_info(Keyword::Unset);
    case Op::Prefix: return keyword_info(Keyword::Prefix);
    case Op::Suffix: return keyword_info(Keyword::Suffix);
    case Op::AddFlag: return keyword_info(Keyword::AddFlag);
    case Op::AppendFlag: return keyword_info(Keyword::AppendFlag);
    case Op::Argv0Target:
    case Op::Argv0Invoked:
    case Op::Argv0Word: return keyword_info(Keyword::Argv0);
    case Op::Chdir: return keyword_info(Keyword::Chdir);
    case Op::ClearEnv: return keyword_info(Keyword::ClearEnv);
  }
  return keyword_info(Keyword::Name);
}

std::string row_words(Op op) {
  std::string words(keyword_of(op).word);
  if (op == Op::Argv0Target) words += " target";
  if (op == Op::Argv0Invoked) words += " invoked";
  return words;
}

void check_name_word(std::string_view word) {
  if (word.empty()) throw RowError("name needs a word");
  for (char c : word)
    if (!is_alnum(c) && c != '.' && c != '_' && c != '+' && c != '-')
      throw RowError("the name \"" + std::string(word) + "\" holds " +
                     shown(c) + "; use letters, digits and . _ + -");
  if (!is_alnum(word[0]))
    throw RowError("the name \"" + std::string(word) +
                   "\" must begin with a letter or digit");
}

OwnedOperation make_operation(Keyword keyword,
                         const std::vector<std::string_view>& f) {
  check_line_bytes(f);
  switch (keyword) {
    case Keyword::Target: return {Op::Target, {target(f[0])}};
    case Keyword::Set: return {Op::Set, {variable(f[0]), with_slots(f[1], true)}};
    case Keyword::SetDefault:
      return {Op::SetDefault,
              {variable(f[0]), with_slots(template_not_empty(f[1]), true)}};
    case Keyword::SetIfEmpty:
      return {Op::SetIfEmpty,
              {variable(f[0]), with_slots(template_not_empty(f[1]), true)}};
    case Keyword::Unset: return {Op::Unset, {variable(f[0])}};
    case Keyword::Prefix:
      return {Op::Prefix, {variable(f[0]), separator(f[1]),
                           with_slots(template_not_empty(f[2]), true)}};
    case Keyword::Suffix:
      return {Op::Suffix, {variable(f[0]), separator(f[1]),
                           with_slots(template_not_empty(f[2]), true)}};
    case Keyword::AddFlag:
      return {Op::AddFlag, {with_slots(not_empty(f[0], "flag"), false)}};
    case Keyword::AppendFlag:
      return {Op::AppendFlag, {with_slots(not_empty(f[0], "flag"), false)}};
    case Keyword::Argv0: return argv0(f[0]);
    case Keyword::Chdir:
      return {Op::Chdir, {with_slots(not_empty(f[0], "directory"), true)}};
    case Keyword::ClearEnv: return {Op::ClearEnv, {kept_names(f[0])}};
    case Keyword::Name: break;
  }
  throw RowError("a name row is no operation");
}

}  // namespace vostc::manifest
