/*
 * Builds the list of operations a launcher stores. The manifest text is parsed only when
 * options.manifest names a file, and its name row is checked against -o's file name. The
 * manifest's rows, then the row options, each pass through `add`. `add` checks a Windows argv0
 * word, feeds the row to one stateful WarningScan, and keeps only the latest target apart. Because
 * the scan remembers which names earlier rows bound, the order rows are added in changes what is
 * warned of. Slot 0 is held back for the target, which is checked and put there last.
 */
#include "make/operations.h"

#include <optional>

#include "make/files.h"
#include "make/warnings.h"
#include "manifest/manifest_file.h"
#include "manifest/row.h"
#include "toolkit/path_split.h"
#include "toolkit/tool_error.h"

namespace vostc::make {

using namespace toolkit;

using region::Op;
using region::OwnedOperation;

std::vector<OwnedOperation> launcher_operations(
    const Options& options, std::string_view manifest_text,
    std::vector<std::string>& warnings, bool windows) {
  std::optional<OwnedOperation> target;
  std::string target_place;
  std::vector<OwnedOperation> ops(1);  // the target's place
  WarningScan scan(windows);
  // `place` is "FILE:LINE" or the option.
  auto warn = [&](const std::vector<std::string>& found, const std::string& place) {
    for (const std::string& what : found) {
      // With strict the first finding throws, so later findings and rows go unreported.
      if (options.strict) throw ToolError(kFailed, place + ": " + what);
      warnings.push_back(place + ": warning: " + what);
    }
  };
  auto add = [&](OwnedOperation&& op, const std::string& place) {
    if (windows && op.op == Op::Argv0Word)
      if (auto fault = manifest::windows_argument0_fault(op.fields[0].text))
        throw ToolError(kFailed, place + ": " + *fault);
    // The scan runs before the target is set aside, so a target row is scanned too.
    warn(scan.check(op), place);
    if (op.op == Op::Target) {
      // A later target replaces an earlier one, so a target row option, read after the manifest,
      // wins over the manifest's target row.
      target = std::move(op);
      target_place = place;
    } else {
      ops.push_back(std::move(op));
    }
  };
  if (options.manifest) {
    const std::string& file = *options.manifest;
    manifest::ManifestFile text;
    try {
      text = manifest::parse_manifest(manifest_text);
    } catch (const manifest::ManifestError& error) {
      // Manifest errors come back as "FILE:LINE: message", the same place format the warnings use.
      throw ToolError(kFailed, file + ":" + std::to_string(error.line()) + ": " +
                                    error.what());
    }
    // A name row confirms the file name -o gives, so that a manifest made
    // for one launcher is not written under another's name; a Windows
    // launcher's file name carries .exe after it.
    const std::string_view output = options.output;
    const std::string_view output_name = toolkit::split_last(output).second;
    // name_line 0 means the manifest has no name row. Example: name "tool" accepts -o bin/tool and
    // -o bin/tool.exe, and refuses -o bin/other.
    if (text.name_line != 0 && text.name != output_name &&
        text.name + ".exe" != output_name)
      throw ToolError(kFailed, file + ":" + std::to_string(text.name_line) +
                                    ": the manifest names the launcher \"" +
                                    text.name + "\" but -o names it \"" +
                                    std::string(output_name) + "\"");
    for (manifest::ManifestRow& row : text.rows)
      add(std::move(row.op), file + ":" + std::to_string(row.line));
  }
  for (const RowOption& row : options.rows) {
    // The views point into row.fields, which outlives the make_operation call.
    const std::vector<std::string_view> fields(row.fields.begin(), row.fields.end());
    OwnedOperation op;
    try {
      op = manifest::make_operation(row.keyword, fields);
    } catch (const manifest::RowError& error) {
      throw ToolError(kFailed, row.option + ": " + error.what());
    }
    add(std::move(op), row.option);
  }
  if (!target) {
    // A batch takes no options, so only its file can give the target.
    if (options.directory)
      throw ToolError(kFailed, *options.manifest + ": no target; give it a "
                                                     "target row");
    throw ToolError(kFailed, options.manifest
                                  ? *options.manifest + ": no target; give it a "
                                                        "target row or --target"
                                  : std::string("no target; give --target"));
  }
  // Only the target that won is checked for its kind; earlier targets are dropped unchecked.
  if (auto fault = manifest::target_kind_fault(target->fields[0], windows))
    throw ToolError(kFailed, target_place + ": " + *fault);
  // target_warnings asks path_exists only for an absolute target with no @STORE@ slot.
  warn(target_warnings(*target, path_exists), target_place);
  ops[0] = std::move(*target);
  return ops;
}

}  // namespace vostc::make
