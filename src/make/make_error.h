// vostc-make's failures are the toolkit's: a message for the user and the
// exit status it ends the run with. run_make() is their only handler.
#pragma once

#include "toolkit/tool_error.h"

namespace vostc::make {

using MakeError = toolkit::ToolError;
using toolkit::kBadUsage;
// The manifest, the launcher or the output was refused.
inline constexpr toolkit::ExitStatus kRefused = toolkit::kFailed;

}  // namespace vostc::make
