// Bytes from a launcher shown to the user in double quotes, every byte that
// is not printable ASCII escaped, so that padding of NUL bytes or a byte
// that would end a line in the report shows as what it is.
//
//   quoted_bytes("/opt/pkg")         => "\"/opt/pkg\""
//   quoted_bytes("/a\0\n")           => "\"/a\\x00\\x0a\""
//   quoted_bytes("say \"hi\" \\ ok") => "\"say \\\"hi\\\" \\\\ ok\""
#pragma once

#include <string>
#include <string_view>

namespace vostc::relocate {

std::string quoted_bytes(std::string_view bytes);

}  // namespace vostc::relocate
