/*
 * Builds the two help pages, vostc-make's own and the manifest file format, from fixed texts and
 * from the manifest keyword table. Both pages share rows_list, row_rules, kRefused and kWarned, so
 * a rule is stated once and reads the same in both. toolkit's entry lays out a term with its text
 * and fill wraps a paragraph, and each page is those pieces joined in order. The row list and the
 * row options are produced from manifest::keywords(), so a keyword added there shows up in both
 * pages without a change here.
 */
#include "make/help.h"

#include "manifest/row.h"
#include "toolkit/help_page.h"

namespace vostc::make {

namespace {

using manifest::Keyword;
using manifest::KeywordInfo;
using toolkit::entry;
using toolkit::fill;

// Three forms: one launcher with -o, a batch with -d, which takes only the options shown (no row
// options), and the target listing.
constexpr std::string_view kUsage =
    "Usage: vostc-make [--for TARGET | --launcher FILE] -o OUTPUT [MANIFEST] "
    "[OPTIONS]\n"
    "       vostc-make [--for TARGET | --launcher FILE] [--strict] [--force] -d DIR "
    "MANIFEST...\n"
    "       vostc-make --list-targets\n";

// The options that are not rows, in the order the help lists them.
struct OptionHelp {
  std::string_view term;
  std::string_view text;
};
// Listed before the options that come from rows; their order here is the order printed.
constexpr OptionHelp kOptions[] = {
    {"-o OUTPUT", "the launcher file to write"},
    {"-d DIR", "the directory of a batch (instead of -o)"},
    {"--for TARGET",
     "copy the base launcher installed for TARGET (see --list-targets); "
     "the default is the host's"},
    {"--launcher FILE", "the launcher to copy (instead of --for)"},
    {"--list-targets",
     "print the targets whose base launchers are installed, one line each: "
     "the target, the launcher's file, and \"(default)\" for the host's"},
    {"--strict", "refuse what is otherwise only warned of"},
    {"--force", "with -d, replace a file that is not a launcher"},
    {"--wait SECONDS",
     "how long to wait for the lock another run holds on the output's "
     "directory before giving up (default 60; 0: not at all)"},
    {"-h, --help", "print this text and exit"},
    {"--version", "print the version and the manifest region version it writes"},
};

// The rows of a manifest file, from the vocabulary table.
std::string rows_list() {
  std::string text;
  // One entry per keyword, in the table's order, each with its usage line and summary.
  for (const KeywordInfo& info : manifest::keywords())
    text += entry(manifest::row_usage(info), info.summary);
  // Comments and empty lines are not keywords, so this entry is added by hand after the table's
  // rows.
  text += entry("# comment", "(empty lines are skipped too)");
  return text;
}

// How the fields of a row are written and what @STORE@ may stand next to.
std::string row_rules() {
  // The lists of what @STORE@ may not follow or precede are spliced in from the manifest
  // constants, so the help text stays in line with the checks that use them.
  return fill(
      "Fields are separated by single spaces; the last is the rest of the "
      "line, byte for byte, and may not end in a blank; it goes on after a "
      "newline on each line right below that begins with '|'. @STORE@ in a target, "
      "TEMPLATE or ARG stands for the install store: it must begin a path "
      "(not after a $NAME, " + manifest::listed(manifest::kStoreNotAfter) +
      ") and end the text or one of its lines, or come before " +
      manifest::listed(manifest::kStoreBefore) +
      ". The launcher looks for the store in the directory 3 beside its own "
      "until vostc-relocate writes one in. A launcher for Windows writes its "
      "paths with '\\' and separates a search path's elements with ';'.");
}

// Printed in both pages, since refusals apply to a manifest file and to options alike.
constexpr std::string_view kRefused =
    "Refused, with OUTPUT untouched: a '$' in the target, or a target neither "
    "absolute for the launcher's kind nor beginning with @STORE@; a variable "
    "NAME that is empty or holds '=', a blank or a control byte; an empty flag "
    "or directory; a field that holds a carriage return or a newline before "
    "the last field, begins with a space, or has a line that ends in a blank; "
    "an empty separator, or an empty template but set's; a clear-env NAME "
    "with a '*' before its end; a run of 86 '_' outside @STORE@; a manifest larger than the "
    "launcher's region; an unknown keyword, a tab or two spaces between "
    "fields, a line that begins with a blank (rows and comments begin at the "
    "first column), a byte-order mark; no target; a name row that does not "
    "match OUTPUT; a launcher file that is not a whole ELF or PE executable "
    "with its region where the launcher reads it. Options obey the rules "
    "rows do. Errors name the MANIFEST line (FILE:LINE) or the option.";

// Every case here fails the run under --strict; without it, each one only adds a warning line and
// the launcher is still made.
constexpr std::string_view kWarned =
    "Warned of on standard error (FILE:LINE: warning: ...), the launcher "
    "still made, and refused with --strict: \"${NAME}\" (write $NAME); a '$' "
    "before a byte that cannot begin a name, or ending the text; a '$' "
    "before a digit whose name no earlier row sets; a set of NAME whose "
    "value holds $NAME as a whole ':' element (empty where NAME is unbound; "
    "use prefix or suffix); an argv0 word that is target or invoked in other "
    "letter case; an absolute target without @STORE@ that does not exist on "
    "this machine; a manifest written for the other kind of system: for a "
    "Linux or macOS launcher, '\\' after @STORE@ or a ';' separator, for a "
    "Windows one, '/' after @STORE@ or a ':' separator; an empty element in a "
    "':' search path, or a prefix or suffix separator of more than one byte; "
    "@store@, @STORE, STORE@ or @STORE@ not beginning a path; a value in "
    "quotes, which are kept; a clear-env NAME holding ',' or a glob byte "
    "other than a final '*'.";

}  // namespace

// Order of the page: usage, what is written, the rows and their rules, batch mode, options,
// refusals, how OUTPUT is written, warnings, and exit status.
std::string help_text() {
  std::string text(kUsage);
  text += "\n";
  text += fill(
      "Writes a launcher: a copy of a base launcher with the manifest of "
      "MANIFEST and OPTIONS in its manifest region, to OUTPUT. The base "
      "launcher is the one installed with vostc-make for TARGET, "
      "DIR/../libexec/vostc/TARGET/vostc-base (vostc-base.exe for Windows) "
      "for vostc-make in DIR (or else DIR/libexec/vostc/TARGET/, as in a "
      "build tree), or FILE, which may be any vostc launcher, one made or "
      "relocated before or one built for another architecture: only its "
      "manifest region is replaced, with the new manifest and no recorded "
      "store.");
  text += "\n";
  text += "MANIFEST is a manifest file, one row per line:\n";
  text += rows_list();
  text += row_rules();
  text += "\n";
  text += fill(
      "With -d, one launcher per MANIFEST in DIR, named by its name row or "
      "else by its file name without \".manifest\", and \".exe\" after that "
      "for a Windows launcher. Every MANIFEST is read and checked before any "
      "is written, and so is every name against DIR: one too long for it, or "
      "naming a directory there, or a file there that is not a launcher "
      "(unless --force), is refused; one refused writes none. Each is written as OUTPUT is, "
      "under one lock on DIR, and the file system is synced once at the end.");
  text += "\nOptions (applied after MANIFEST's rows, in their order; one "
          "argument each\nfield, taken as it stands):\n";
  // The options that are not rows come first, then one option per row keyword in the keyword
  // table's order.
  for (const OptionHelp& option : kOptions) text += entry(option.term, option.text);
  for (const KeywordInfo& info : manifest::keywords()) {
    // The help lists no option for the name row.
    if (info.keyword == Keyword::Name) continue;
    std::string term = "--" + std::string(info.word) + " " + std::string(info.fields_usage);
    // clear-env's names go in one argument, so its term is rewritten to show them quoted together,
    // and its text tells how to clear nothing.
    if (info.keyword == Keyword::ClearEnv) term = "--clear-env 'NAME...'";
    text += entry(term, info.keyword == Keyword::ClearEnv
                            ? "as the clear-env row; --clear-env '' keeps none"
                            : "as the " + std::string(info.word) + " row");
  }
  // Covers every option, including the row options whose first field is given after '='.
  text += fill("An option's first value may also follow it after '=' "
               "(--target=/bin/t, --set=NAME TEMPLATE).");
  text += "\n";
  text += fill(kRefused);
  text += fill(
      "OUTPUT is written as vostc-relocate writes a launcher: to a new file "
      "beside it, synced, given mode 0755, closed and renamed over it, under "
      "a lock on its directory.");
  text += "\n";
  text += fill(kWarned);
  text += "\n";
  // Status 1 is kFailed and 2 is bad usage, as run_make returns them through ToolError::status.
  text += fill(
      "Exit status: 0 on success; 1 when the manifest, the launcher or the "
      "output is refused or cannot be read or written; 2 for a bad command "
      "line.");
  return text;
}

// The format page: no usage, option list or exit status, but the same rows, rules, refusals and
// warnings as help_text, plus how rows are run.
std::string manifest_help_text() {
  std::string text = fill(
      "A manifest file tells vostc-make what a launcher does: which program "
      "it runs, with which environment, arguments and working directory. "
      "vostc-make reads it and writes it into a launcher's manifest region; "
      "vostc-relocate --show prints a launcher's manifest back in the same "
      "syntax. The file is bytes, one row per line:");
  text += rows_list();
  text += row_rules();
  text += "\n";
  // States that the rows run in order and that each $NAME is expanded against the environment the
  // earlier rows left.
  text += fill(
      "The rows run in the order they are written, each $NAME expanded "
      "against the environment as the rows before it left it. Each row "
      "can also be given to vostc-make as an option of the same name, one "
      "argument each field (--prefix PATH : @STORE@/bin).");
  text += "\n";
  text += fill(kRefused);
  text += "\n";
  text += fill(kWarned);
  text += "\n";
  // Points to the installed example manifests, one for each kind of launcher.
  text += fill(
      "Examples: /usr/share/doc/vostc/examples holds manifests for a Linux "
      "and a Windows launcher.");
  return text;
}

}  // namespace vostc::make
