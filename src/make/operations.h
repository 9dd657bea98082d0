// The operations a made launcher stores: its manifest file's rows, then the
// rows given as options, with the one target first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "make/options.h"
#include "region/codec.h"

namespace vostc::make {

// The operations of `manifest_text` (the file options.manifest names;
// ignored when it names none) and of options.rows, in that order, the
// last target put first in place of every other. Throws ToolError
// (refused) naming the file and line, or the option, of a row that cannot
// be stored; "no target" when neither gives one; and when the file's name
// row differs from the file name of options.output. What make/warnings.h
// warns of is added to `warnings` as "FILE:LINE: warning: WHAT" (or
// "--option: warning: WHAT"), for the caller to print once the launcher
// is sure to be written, or with options.strict refused with
// "FILE:LINE: WHAT". Only the target that counts is looked for; it must be
// absolute for the launcher's kind, a Windows one (`windows`) or not, and
// a Windows launcher's argv0 WORD one it can pass. Its rows are checked for
// a manifest written for the other kind of system.
std::vector<region::OwnedOperation> launcher_operations(
    const Options& options, std::string_view manifest_text,
    std::vector<std::string>& warnings, bool windows);

}  // namespace vostc::make
