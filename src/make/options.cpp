/*
 * Parses vostc-make's arguments in one pass. Operands become manifests, --help and --version
 * return at once, and any other "--WORD" that names a row keyword becomes a row option taking that
 * row's field count. Mistakes are only noted, keeping the first, so that a --help later on still
 * wins. After the loop the combinations are checked in order: --list-targets, then a batch (-d),
 * then a single launcher. The first noted mistake is thrown, and -o is required last of all.
 */
#include "make/options.h"

#include <optional>

#include "toolkit/option_syntax.h"
#include "toolkit/tool_error.h"

namespace vostc::make {

using namespace toolkit;

namespace {

// Every usage mistake carries kBadUsage and points the user at --help.
ToolError usage(const std::string& message) {
  return ToolError(kBadUsage, message + " (see vostc-make --help)");
}

}  // namespace

Options parse_options(const std::vector<std::string_view>& args) {
  Options options;
  // The first mistake is kept while the rest is read, so that --help
  // anywhere still wins.
  std::optional<ToolError> mistake;
  auto note = [&](const std::string& message) {
    if (!mistake) mistake = usage(message);
  };
  bool seen_output = false;
  bool wait_given = false;
  bool options_ended = false;
  std::optional<std::string> extra_operand;  // a second file named
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" is an operand, and after "--" every argument is one.
    const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      // Every operand goes into manifests; manifest keeps the first, and extra_operand the latest
      // after it.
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
      // Returning here drops any mistake already noted and leaves the remaining arguments unread.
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
      // A "--opt=VALUE" value counts as the first field. Example: {"--prefix=P", ":", "/lib"} at
      // i=0 has 2 arguments after it plus 1 inline, which meets a count of 3.
      const std::size_t inline_value = word.value ? 1 : 0;
      if (args.size() - i - 1 + inline_value < count) {
        note(std::string(word.name) + ": needs " + std::string(what));
        // Jumping i to the end stops the loop, since the missing arguments cannot be matched up;
        // the empty result tells the caller the option was already noted.
        i = args.size();
        return taken;
      }
      if (word.value) taken.emplace_back(*word.value);
      for (std::size_t k = 1; taken.size() < count; ++k) taken.emplace_back(args[i + k]);
      // This leaves i on the last argument used, and the loop's ++i steps past it. Example: inline
      // value and count 3 gives i += 2.
      i += count - inline_value;
      return taken;
    };
    if (word.name == "-o") {
      std::vector<std::string> value = take(1, "OUTPUT");
      if (value.empty()) continue;
      if (seen_output) note("-o: given twice");
      seen_output = true;
      // A repeated -o is noted, yet the later value still replaces the earlier one.
      options.output = value[0];
      if (options.output.empty())
        note("-o: the output name is empty");
      else if (options.output.back() == '/')
        note("-o: " + options.output + " ends in '/'; name the launcher file");
      continue;
    }
    if (word.name == "--strict" || word.name == "--force" ||
        word.name == "--list-targets") {
      // A value such as "--strict=x" is noted, but the flag is still set.
      if (word.value) note(std::string(word.name) + " takes no value");
      (word.name == "--strict" ? options.strict
       : word.name == "--force" ? options.force
                                : options.list_targets) = true;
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
      // A repeated path option is noted, and the later value is kept.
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
    if (word.name == "--for") {
      take_path(options.target, "TARGET", "target");
      continue;
    }
    // Only a "--" word is looked up as a row keyword. A single-dash word that reaches here is
    // unknown, and so is the name row, which only a manifest may hold.
    const manifest::KeywordInfo* row =
        word.name.substr(0, 2) == "--" ? manifest::find_keyword(word.name.substr(2))
                                       : nullptr;
    if (row == nullptr || row->keyword == manifest::Keyword::Name) {
      note(std::string(word.name) + ": unknown option");
      continue;
    }
    // The usage text of the row's fields names what is missing; rows are appended in command-line
    // order.
    std::vector<std::string> fields = take(row->fields, row->fields_usage);
    if (!fields.empty())
      options.rows.push_back({std::string(word.name), row->keyword, std::move(fields)});
  }
  if (options.launcher && options.target) note("--for and --launcher: give one");
  // --list-targets allows no other option or operand, though --wait and --force are not among
  // those checked.
  if (options.list_targets) {
    if (seen_output || options.directory || options.launcher || options.target ||
        options.strict || !options.rows.empty() || !options.manifests.empty())
      note("--list-targets takes no other option nor operand");
    if (mistake) throw *mistake;
    return options;
  }
  if (options.directory) {
    if (seen_output) note("-o and -d: give one");
    if (!options.rows.empty())
      note(options.rows[0].option + ": a batch (-d) takes its rows from its manifests only");
    // A batch needs at least one operand; each becomes its own launcher in the directory.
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
  // A missing -o is reported only when no earlier mistake was noted.
  if (!seen_output) throw usage("no output; give -o OUTPUT");
  return options;
}

}  // namespace vostc::make
