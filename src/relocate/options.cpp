/*
 * Parses the vostc-relocate command line into Options in two passes. A first scan up to "--" lets
 * help or version win outright. A second pass sorts the arguments into flags, valued options and
 * operands. Mode checks then decide the result: --check and --show take their operands as
 * launchers and refuse most other options, and otherwise the last operand becomes STORE and is
 * checked as a Windows or POSIX store path, with OLD from --from checked too. Every mistake found
 * in this file leaves as a ToolError with the bad-usage status.
 */
#include "relocate/options.h"

#include "relocate/store_path.h"
#include "relocate/windows_store.h"
#include "toolkit/option_syntax.h"
#include "toolkit/tool_error.h"

namespace vostc::relocate {

using namespace toolkit;

namespace {

constexpr std::string_view kHelp =
    R"(Usage: vostc-relocate [--dry-run] [--from OLD] [--wait SECONDS] LAUNCHER... STORE
       vostc-relocate --show LAUNCHER
       vostc-relocate --check [--strict] LAUNCHER...

Writes STORE, the absolute path of the install store, into every store slot
of each launcher executable LAUNCHER, so that every path stored in its
manifest begins with STORE.

A launcher as made holds each stored path behind a slot of 86 '_' bytes
and, while they are there, looks for its store in the directory 3 beside
its own directory. After relocation it uses STORE wherever it is run from.

STORE is written exactly as given, with no padding: the slots take its
length, whatever it is, spaces included, as long as the launcher's manifest
region can hold the result. The launcher records STORE, so relocating it
again, after its tree has moved, needs no --from. Relocating a launcher to
the store it holds already writes nothing.

A LAUNCHER that is a directory stands for the launchers directly in it (not
in its subdirectories): the regular files there that hold one manifest
region, damaged or not, in name order. Everything else in it, symbolic
links included, is skipped without a word, but a file that cannot be read,
which may be a launcher (set-ID ones are often 0711), is an error naming
it; a directory with no launcher in it is an error. The launchers of a
directory are relocated under one lock of it, and the file system is
synced once for all of them before any is reported relocated.

Each launcher is reported on its own line: on standard output when it is
relocated, on standard error when it is refused. A refusal leaves that
launcher untouched, and the other launchers are still relocated.

The file is replaced atomically and keeps its owner, group, mode (set-ID
bits included) and extended attributes, file capabilities among them. The
new contents go to a file in the same directory that no name reaches (where
the system has none such, one with a temporary name and mode 0600), which
is synced, given those attributes, closed and renamed over the launcher. A
run killed outright may leave a file .vostc-new-XXXXXX there; the next run
of vostc-relocate or vostc-make in that directory by the user who owns the
file removes it (no run removes another user's). Runs in one directory
wait for each other, so each sees what the one before it wrote: each holds
a lock on the file .vostc-lock there, which only those who may write the
directory can open, and removes it when done. A run that finds it held
says so on standard error and gives up after --wait SECONDS. A LAUNCHER
that is a symbolic link is followed and the file it names is replaced.

Refused, with the launcher untouched: anything but a regular file or a
directory; a file larger than 64 MiB, which no launcher comes near; a file
with no manifest region, more than one, or a damaged one (in the words the
launcher itself would stop with); a file that is not an ELF, PE or Mach-O
executable, one cut short or damaged, whose headers name bytes past its end,
and one whose region lies in no loaded read-only segment; a macOS launcher
whose code signature this write cannot bring up to date (an arm64 one not
signed, one signed with a certificate, one whose signature is damaged or no
longer matches it), in any slice of a universal file; a STORE that
the launcher's region cannot hold (the message says by how many bytes); a
launcher whose slots hold what --from, or its absence, does not say; and a
launcher whose owner, group or attributes the user running the tool cannot
give the new file (only root may give a file to another user or to a group
it is not in, or set file capabilities). A STORE that is not absolute,
holds ':', which would split every search path the launcher sets, '$',
which the launcher would expand, or a run of 86 '_', which it would take
for a slot never relocated, or that ends in '/', is a bad command line. So
is a Windows STORE (C:\store or \\server\share\store, for a Windows
launcher) that holds what these may not (':' only at its drive), ';', a
control byte or one of " * ? < > |, that ends in '\', or that begins
with \\?\.

Options:
  --from OLD   the store another installer wrote in place over the 86 '_'
               bytes of each slot: every slot must hold OLD with only '/'
               bytes around it. For a launcher that vostc-relocate
               relocated before, OLD must name the store it records (and
               may be left out)
  --wait SECONDS
               how long to wait for the lock another run holds on a
               launcher's directory before giving up (default 60; 0: not
               at all)
  --dry-run    list each slot (operation, field, byte where it begins,
               current text, new text) and change nothing
  --check      write nothing: report, one line each, what would go wrong
               when each LAUNCHER (a file or a directory of them) runs: a
               launcher not relocated whose fallback store (../3 beside its
               own file) does not exist, a store that does not exist, a
               target that does not exist or is not executable, a chdir
               directory that does not exist, and for a set-ID launcher
               (which takes no fallback and runs only an absolute target)
               no store written in, or a relative one; each line says what
               to do. A launcher not relocated that falls back on a store
               that exists (a tree moved whole), a path that takes a
               variable from the environment, or is relative to the
               caller's working directory, gets a note instead, which fails
               nothing. With no problem, one summary line
  --strict     with --check: every note counts as a problem
  --show       print the manifest of LAUNCHER in the manifest file's
               syntax, each slot as @STORE@, then one comment line with its
               store: "# store: STORE" when one is recorded, "# store: none;
               falls back on ../3 beside the launcher" (..\3 for a Windows
               launcher), or "# store: written in place: "TEXT"" (bytes
               that are not printable escaped)
  -h, --help   print this text and exit
  --version    print the manifest region version this tool works on
A long option's value may also follow it after '=' (--from=OLD).

Exit status: 0 when every launcher was relocated or held STORE already
(with --check: when no problem was found); 1 when any launcher could not be
read, relocated or replaced (with --check: when any problem was found),
when memory runs out, or when the report cannot be written; 2 for a bad
command line, on which no launcher is touched.
)";

// Gives every command-line mistake the bad-usage status and a pointer to the help, e.g. "--from
// needs a value (see vostc-relocate --help)".
ToolError usage(const std::string& message) {
  return ToolError(kBadUsage, message + " (see vostc-relocate --help)");
}

}  // namespace

std::string_view help_text() { return kHelp; }

Options parse_options(const std::vector<std::string_view>& args) {
  Options options;
  // First pass: help or version anywhere before "--" returns at once, before any other argument is
  // judged. So {"--bogus", "--help"} gives help rather than an unknown-option error, while in
  // {"--", "--help"} the "--help" is only an operand.
  for (std::string_view arg : args) {
    if (arg == "--") break;
    if (is_help(arg)) {
      options.help = true;
      return options;
    }
    if (arg == "--version") {
      options.version = true;
      return options;
    }
  }
  std::vector<std::string_view> operands;
  bool options_ended = false;
  bool wait_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // An argument is an operand when it comes after "--", is shorter than two bytes or does not
    // begin with '-'. So a lone "-" is a launcher, and so is "-L" after "--".
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (const OptionWord w = split_option(arg);
               w.value && (w.name == "--dry-run" || w.name == "--show" ||
                           w.name == "--check" || w.name == "--strict")) {
      // split_option separates "--name=value". These four flags take no value, so "--check=x" is
      // refused here instead of reaching the unknown-option branch. The w declared in this
      // condition stays in scope for the rest of the chain, which is why the --wait and --from
      // branches read w.name.
      throw usage(std::string(w.name) + " takes no value");
    } else if (arg == "--dry-run") {
      options.dry_run = true;
    } else if (arg == "--show") {
      options.show = true;
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--strict") {
      options.strict = true;
    } else if (w.name == "--wait") {
      if (wait_given) throw usage("--wait given twice");
      // Checked before args[++i], so a trailing "--wait" is refused instead of reading past the
      // end.
      if (!w.value && i + 1 == args.size()) throw usage("--wait needs a value");
      const std::string_view value = w.value ? *w.value : args[++i];
      // parse_wait_seconds yields nothing for text that is not a whole number of seconds, which
      // becomes the usage error below.
      const std::optional<unsigned> seconds = parse_wait_seconds(value);
      if (!seconds)
        throw usage("--wait: \"" + std::string(value) +
                    "\" is not a whole number of seconds");
      options.wait = *seconds;
      // wait_given is kept rather than comparing against the default, so "--wait 60" is still
      // caught as given twice, or as an option --check or --show refuses.
      wait_given = true;
    } else if (w.name == "--from") {
      // The engaged optional doubles as the given-twice flag. An empty value from "--from=" also
      // counts as given.
      if (options.from) throw usage("--from given twice");
      if (w.value) {
        options.from = std::string(*w.value);
      } else {
        if (i + 1 == args.size()) throw usage("--from needs a value");
        options.from = std::string(args[++i]);
      }
    } else {
      // Any other argument of two or more bytes starting with '-', such as "--bogus" or "-x".
      throw usage("unknown option \"" + std::string(arg) + "\"");
    }
  }
  // The operand count for messages: "0 operands", "1 operand", "2 operands".
  const std::string got = std::to_string(operands.size()) + " operand" +
                          (operands.size() == 1 ? "" : "s");
  // Checked before the mode checks, so "--strict --wait 1 L /s" reports this rather than anything
  // about --wait.
  if (options.strict && !options.check)
    throw usage("--strict goes with --check only");
  // With --check every operand is a launcher and store stays empty. Order on the command line does
  // not matter, since all arguments were read first.
  if (options.check) {
    if (options.dry_run || options.from || options.show || wait_given)
      throw usage("--check takes no other option but --strict");
    if (operands.empty()) throw usage("expected LAUNCHER... after --check");
    options.launchers.assign(operands.begin(), operands.end());
    return options;
  }
  // --show takes exactly one launcher. A second operand, even one meant as STORE, is refused with
  // the count.
  if (options.show) {
    if (options.dry_run || options.from || wait_given)
      throw usage("--show takes no other option");
    if (operands.size() != 1)
      throw usage("expected one LAUNCHER after --show, got " + got);
    options.launchers.emplace_back(operands[0]);
    return options;
  }
  // Relocation needs at least one launcher and a STORE, so {"L"} gives "got 1 operand".
  if (operands.size() < 2)
    throw usage("expected LAUNCHER... and STORE, got " + got);
  // All operands but the last are launchers, in the order given.
  options.launchers.assign(operands.begin(), operands.end() - 1);
  options.store = operands.back();
  // Whether a Windows store suits each launcher is a question for its file.
  if (is_windows_store(options.store)) {
    check_new_windows_store(options.store);
  } else {
    check_new_store_path(options.store);
  }
  // The label "OLD (--from)" names the value in the error, e.g. "OLD (--from) must be an absolute
  // path, not \"old\"". A Windows-form OLD gets no check here.
  if (options.from && !is_windows_store(*options.from))
    check_store_path(*options.from, "OLD (--from)");
  return options;
}

}  // namespace vostc::relocate
