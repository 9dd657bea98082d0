#include "relocate/options.h"

#include "relocate/store_path.h"
#include "relocate/tool_error.h"

namespace vostc::relocate {

namespace {

constexpr std::string_view kHelp =
    R"(Usage: vostc-relocate [--dry-run] [--from OLD] LAUNCHER STORE

Rewrites the slots of the launcher executable LAUNCHER so that every path
stored in it begins with STORE, the absolute path of the install store.

A launcher as built holds each stored path behind a slot of 86 '_' bytes
and, while they are there, looks for its store in the directory 3 beside
its own directory. After relocation it uses STORE wherever it is run from.

STORE may be at most 86 bytes long. A shorter one is padded to the slot's
length with '/' bytes in front, which leave the path it names unchanged:
/opt/pkg is written as 78 '/' followed by /opt/pkg, and "LAUNCHER ----where"
prints the target path in that form. Where the padding would leave exactly
two leading slashes, which some systems read as a network path, the slashes
go after STORE instead.

The file is replaced atomically and keeps its owner, group, mode (set-ID
bits included) and extended attributes, file capabilities among them. The
new contents go to a file in the same directory that no name reaches (where
the system has none such, one with a temporary name and mode 0600), which
is synced, given those attributes and renamed over the launcher. A run
killed outright may leave a file .vostc-relocate-XXXXXX there; the next
relocation in that directory removes it. Relocations in one directory wait
for each other, so each sees what the one before it wrote. A LAUNCHER that
is a symbolic link is followed and the file it names is replaced. On any
error the launcher is left as it was.

Refused, with the launcher untouched: anything but a regular file; a file
larger than 64 MiB, which no launcher comes near; an ELF launcher cut short
or damaged, whose headers name bytes past its end; a STORE holding ':',
which would split every search path the launcher sets; and a launcher whose
owner, group or attributes the user running the tool cannot give the new
file (only root may give a file to another user or to a group it is not
in, or set file capabilities).

Options:
  --from OLD   rewrite the slots that an earlier relocation filled with OLD,
               to move an installed tree again; without it only slots that
               still hold the 86 '_' bytes are rewritten
  --dry-run    list the slots found (offset in the file, current text, new
               text) and change nothing
  --help       print this text and exit

Every slot must be found: the launcher records how many it has, and a file
with no record, or with a different number of matching slots, is refused.

Exit status: 0 on success or when the slots already hold STORE; 1 when the
launcher cannot be read, relocated or replaced, when memory runs out, or
when the report cannot be written; 2 for a bad command line.
)";

ToolError usage(const std::string& message) {
  return ToolError(kBadUsage, message + " (see vostc-relocate --help)");
}

}  // namespace

std::string_view help_text() { return kHelp; }

Options parse_options(const std::vector<std::string_view>& args) {
  Options options;
  for (std::string_view arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return options;
    }
  }
  std::vector<std::string_view> operands;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--dry-run") {
      options.dry_run = true;
    } else if (arg == "--from" || arg.starts_with("--from=")) {
      if (options.from) throw usage("--from given twice");
      if (arg == "--from") {
        if (i + 1 == args.size()) throw usage("--from needs a value");
        options.from = std::string(args[++i]);
      } else {
        options.from = std::string(arg.substr(7));
      }
    } else {
      throw usage("unknown option \"" + std::string(arg) + "\"");
    }
  }
  if (operands.size() != 2)
    throw usage("expected LAUNCHER and STORE, got " +
                std::to_string(operands.size()) + " operand" +
                (operands.size() == 1 ? "" : "s"));
  options.launcher = operands[0];
  options.store = operands[1];
  check_new_store_path(options.store);
  if (options.from) check_store_path(*options.from, "OLD (--from)");
  return options;
}

}  // namespace vostc::relocate
