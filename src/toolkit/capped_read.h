// Reading a whole file that no sane input makes large, with the cap
// checked while reading: a file that grows past it, or lies about its
// size, is refused before more than the cap is in memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vostc::toolkit {

// The bytes from `fd` to its end, or nothing once they would exceed
// `limit`. `expected` (the size fstat gave) is only reserved ahead. Throws
// ToolError "read: REASON" when a read fails.
std::optional<std::string> read_capped(int fd, std::size_t limit,
                                       std::size_t expected);

// read_capped into `bytes`, whose memory it reuses (many launchers read one
// after another then cost one allocation); false where read_capped gives
// nothing.
bool read_capped_into(int fd, std::size_t limit, std::size_t expected,
                      std::string& bytes);

}  // namespace vostc::toolkit
