#include "launcher/windows_command_line.h"

namespace vostc {

namespace {

// What the runtime splits or unquotes; an argument with none of these, and
// not empty, passes as it stands.
bool needs_quotes(Bytes arg) {
  if (arg.empty()) return true;
  for (char c : arg)
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '"')
      return true;
  return false;
}

void append_backslashes(Text& out, size_t n) {
  for (size_t i = 0; i < n; ++i) out += '\\';
}

// Inside quotes, backslashes are literal unless a quote follows them: then
// each one doubles, and the quote itself is escaped. Backslashes before the
// closing quote double too.
void append_quoted(Text& out, Bytes arg) {
  out += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      append_backslashes(out, 2 * backslashes + 1);
    } else {
      append_backslashes(out, backslashes);
    }
    backslashes = 0;
    out += c;
  }
  append_backslashes(out, 2 * backslashes);
  out += '"';
}

}  // namespace

bool fits_argument0(Bytes arg0) {
  if (arg0.contains('"')) return false;
  // Quoted, it must not end in a backslash that a C runtime would take as
  // escaping the closing quote (CommandLineToArgvW would not).
  const bool quoted = arg0.contains(' ') || arg0.contains('\t');
  return !quoted || arg0.back() != '\\';
}

Bytes build_command_line(Slice<Bytes> argv) {
  size_t room = 0;
  for (Bytes arg : argv) room += 2 * arg.size() + 3;
  Text out(room);
  // Argument 0 is read up to the next quote when it begins with one, else
  // up to the first space or tab.
  const Bytes arg0 = argv[0];
  bool quote0 = arg0.empty();
  for (char c : arg0)
    if (c == ' ' || c == '\t') quote0 = true;
  if (quote0) out += '"';
  out += arg0;
  if (quote0) out += '"';
  for (size_t i = 1; i < argv.size(); ++i) {
    out += ' ';
    if (needs_quotes(argv[i])) {
      append_quoted(out, argv[i]);
    } else {
      out += argv[i];
    }
  }
  return out.finish();
}

}  // namespace vostc
