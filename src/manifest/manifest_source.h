// The C++ text that the build compiles into a launcher from its manifest
// file: one complete array per stored string, the slot record, and the
// table of settings (see launcher/launch_manifest.cpp, which includes it).
#pragma once

#include <string>
#include <string_view>

#include "manifest/manifest_file.h"

namespace vostc {

// `source` names the manifest file in the text's opening comment.
std::string render_manifest_source(const ManifestFile& manifest,
                                   std::string_view source);

// `bytes` as the body of a C++ string literal: printable ASCII as itself,
// but '"' and '\' escaped and '?', which could begin a trigraph, and every
// other byte as a three-digit octal escape, which no following byte can
// extend.
//   "a\"b?\n\xc3" => a\"b\077\012\303
std::string literal_body(std::string_view bytes);

}  // namespace vostc
