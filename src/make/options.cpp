#include "make/options.h"

#include <optional>

#include "make/make_error.h"
#include "toolkit/option_syntax.h"

namespace vostc::make {

namespace {

constexpr std::string_view kHelp =
    R"(Usage: vostc-make [--launcher FILE] -o OUTPUT [MANIFEST] [OPTIONS]
       vostc-make [--launcher FILE] [--strict] [--force] -d DIR MANIFEST...

Writes a launcher: a copy of the launcher executable FILE with the manifest
of MANIFEST and OPTIONS in its manifest region, to OUTPUT. FILE defaults to
the launcher installed with vostc-make, DIR/../libexec/vostc/vostc for
vostc-make in DIR (or else DIR/vostc, as in a build tree), and may be any
vostc launcher, one made or relocated before or one built for another
architecture: only its manifest region is replaced, with the new manifest
and no recorded store.

MANIFEST is a manifest file, one row per line:
  name WORD                  OUTPUT's file name, which it must match
  target TEMPLATE            the program to run, a plain path (no '$'),
                             absolute for the launcher's kind (/usr/bin/x,
                             or C:\x\y.exe for a Windows launcher) or
                             beginning with @STORE@; required, the last
                             one counts
  set NAME [TEMPLATE]        NAME = TEMPLATE, $NAME expanded; empty when
                             TEMPLATE is left out
  set-default NAME TEMPLATE  the same, only where NAME is unbound
  unset NAME
  prefix NAME SEP TEMPLATE   the value in front of NAME's, joined by SEP
                             when NAME is bound and not empty; NAME is left
                             as it was when the value comes out empty
  suffix NAME SEP TEMPLATE   the same, behind NAME's value
  add-flag ARG               one argument, spaces and all, before the
                             caller's arguments
  append-flag ARG            the same, after the caller's arguments
  argv0 target|invoked|WORD  the program's argument 0: its path (the
                             default), the launcher's own as given, or WORD
  chdir TEMPLATE             the directory the program starts in
  clear-env [NAME...]        every variable bound at this row unbound, but
                             the NAMEs (the program starts from an
                             environment of these and what later rows set)
  # comment                  (empty lines are skipped too)
Fields are separated by single spaces; the last is the rest of the line,
byte for byte, and may not end in a blank. @STORE@ in a target, TEMPLATE or
ARG stands for the install store: it must begin a path (not after '/', '_'
or a $NAME) and end the text or come before '/', ':' or a space. The
launcher looks for the store in the directory 3 beside its own until
vostc-relocate writes one in.

With -d, one launcher per MANIFEST in DIR, named by its name row or else
by its file name without ".manifest". Every MANIFEST is read and checked
before any is written, and so is every name against DIR: one too long for
it, or naming a directory there, or a file there that is not a launcher
(unless --force), is refused; one refused writes none. Each is written as
OUTPUT is, under one lock on DIR, and the file system is synced once at
the end.

Options (applied after MANIFEST's rows, in their order; one argument each
field, taken as it stands):
  -o OUTPUT                  the launcher file to write
  -d DIR                     the directory of a batch (instead of -o)
  --launcher FILE            the launcher to copy
  --strict                   refuse what is otherwise only warned of
  --force                    with -d, replace a file that is not a launcher
  --wait SECONDS             how long to wait for the lock another run holds
                             on the output's directory before giving up
                             (default 60; 0: not at all)
  --target TEMPLATE          --set NAME TEMPLATE    --set-default NAME TEMPLATE
  --unset NAME               --prefix NAME SEP TEMPLATE
  --suffix NAME SEP TEMPLATE --add-flag ARG         --append-flag ARG
  --argv0 MODE               --chdir TEMPLATE       --clear-env 'NAME...'
                             (as the rows above; --clear-env '' keeps none)
  -h, --help                 print this text and exit
  --version                  print the manifest region version it writes
An option's first value may also follow it after '=' (--target=/bin/t,
--set=NAME TEMPLATE).

Refused, with OUTPUT untouched: a '$' in the target, or a target neither
absolute for the launcher's kind nor beginning with @STORE@; a variable NAME that is
empty or holds '=', a blank or a control byte; an empty flag or directory;
a field that holds a newline or carriage return, begins with a space or
ends in a blank; an empty separator, or an empty template but set's; a run
of 86 '_' outside @STORE@; a manifest larger than the launcher's region; an
unknown keyword, a tab or two spaces between fields, a line that begins
with a blank (rows and comments begin at the first column), a byte-order
mark; no target; a name row that does not match OUTPUT; a launcher file that is not
a whole ELF executable with its region in a read-only segment. Options obey
the rules rows do. Errors name the MANIFEST line (FILE:LINE) or the option.
OUTPUT is written as vostc-relocate writes a launcher: to a new file beside
it, synced, given mode 0755, closed and renamed over it, under the lock on
its directory (.vostc-lock there, see vostc-relocate --help).

Warned of on standard error (FILE:LINE: warning: ...), the launcher still
made, and refused with --strict: "${NAME}" (write $NAME); a '$' before a
byte that cannot begin a name, or ending the text; a '$' before a digit
whose name no earlier row sets; a set of NAME whose value holds $NAME as a
whole ':' element (empty where NAME is unbound; use prefix or suffix); an
argv0 word that is target or invoked in other letter case; an absolute
target without @STORE@ that does not exist on this machine.

Exit status: 0 on success; 1 when the manifest, the launcher or the output
is refused or cannot be read or written, or a warning cannot be written;
2 for a bad command line.
)";

MakeError usage(const std::string& message) {
  return MakeError(kBadUsage, message + " (see vostc-make --help)");
}

}  // namespace

std::string_view help_text() { return kHelp; }

Options parse_options(const std::vector<std::string_view>& args) {
  Options options;
  // The first mistake is kept while the rest is read, so that --help
  // anywhere still wins.
  std::optional<MakeError> mistake;
  auto note = [&](const std::string& message) {
    if (!mistake) mistake = usage(message);
  };
  bool seen_output = false;
  bool wait_given = false;
  bool options_ended = false;
  std::optional<std::string> extra_operand;  // a second file named
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      options.manifests.emplace_back(arg);
      if (options.manifest)
        extra_operand = std::string(arg);
      else
        options.manifest = std::string(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (toolkit::is_help(arg)) {
      options.help = true;
      return options;
    }
    if (arg == "--version") {
      options.version = true;
      return options;
    }
    // "--opt=VALUE" gives the option's first field after '='.
    const toolkit::OptionWord word = toolkit::split_option(arg);
    // The arguments of the option at i, or none when too few follow.
    auto take = [&](std::size_t count, std::string_view what) {
      std::vector<std::string> taken;
      const std::size_t inline_value = word.value ? 1 : 0;
      if (args.size() - i - 1 + inline_value < count) {
        note(std::string(word.name) + ": needs " + std::string(what));
        i = args.size();
        return taken;
      }
      if (word.value) taken.emplace_back(*word.value);
      for (std::size_t k = 1; taken.size() < count; ++k) taken.emplace_back(args[i + k]);
      i += count - inline_value;
      return taken;
    };
    if (word.name == "-o") {
      std::vector<std::string> value = take(1, "OUTPUT");
      if (value.empty()) continue;
      if (seen_output) note("-o: given twice");
      seen_output = true;
      options.output = value[0];
      if (options.output.empty())
        note("-o: the output name is empty");
      else if (options.output.back() == '/')
        note("-o: " + options.output + " ends in '/'; name the launcher file");
      continue;
    }
    if (word.name == "--strict" || word.name == "--force") {
      if (word.value) note(std::string(word.name) + " takes no value");
      (word.name == "--strict" ? options.strict : options.force) = true;
      continue;
    }
    if (word.name == "--wait") {
      std::vector<std::string> value = take(1, "SECONDS");
      if (value.empty()) continue;
      if (wait_given) note("--wait: given twice");
      wait_given = true;
      if (const std::optional<unsigned> seconds = toolkit::parse_wait_seconds(value[0]))
        options.wait = *seconds;
      else
        note("--wait: \"" + value[0] + "\" is not a whole number of seconds");
      continue;
    }
    // An option that names one path, at most once.
    auto take_path = [&](std::optional<std::string>& slot, std::string_view what,
                         std::string_view empty_name) {
      std::vector<std::string> value = take(1, what);
      if (value.empty()) return;
      const std::string name(word.name);
      if (slot) note(name + ": given twice");
      slot = value[0];
      if (slot->empty()) note(name + ": the " + std::string(empty_name) + " is empty");
    };
    if (word.name == "-d") {
      take_path(options.directory, "DIR", "directory name");
      continue;
    }
    if (word.name == "--launcher") {
      take_path(options.launcher, "FILE", "file name");
      continue;
    }
    const manifest::KeywordInfo* row =
        word.name.substr(0, 2) == "--" ? manifest::find_keyword(word.name.substr(2))
                                       : nullptr;
    if (row == nullptr || row->keyword == manifest::Keyword::Name) {
      note(std::string(word.name) + ": unknown option");
      continue;
    }
    std::vector<std::string> fields = take(row->fields, row->fields_usage);
    if (!fields.empty())
      options.rows.push_back({std::string(word.name), row->keyword, std::move(fields)});
  }
  if (options.directory) {
    if (seen_output) note("-o and -d: give one");
    if (!options.rows.empty())
      note(options.rows[0].option + ": a batch (-d) takes its rows from its manifests only");
    if (options.manifests.empty()) note("-d: no MANIFEST; give one or more");
    if (mistake) throw *mistake;
    return options;
  }
  if (options.force)
    note("--force: only a batch (-d) refuses to replace a file that is not a "
         "launcher");
  // Two files and no -o: the output was most likely meant to be one.
  if (extra_operand && !seen_output)
    note("no output; give -o OUTPUT (" + *options.manifest + " and " +
         *extra_operand + " were both taken for manifests)");
  if (extra_operand)
    note("two manifests, " + *options.manifest + " and " + *extra_operand +
         "; give one");
  if (mistake) throw *mistake;
  if (!seen_output) throw usage("no output; give -o OUTPUT");
  return options;
}

}  // namespace vostc::make
