// The two hashes a Mach-O code signature uses for its page hashes, SHA-1
// and SHA-256 (FIPS 180-4), over bytes held in memory.
//
//   sha256("abc") => ba7816bf 8f01cfea 414140de 5dae2223 b00361a3 96177a9c
//                    b410ff61 f20015ad
//   sha1("abc")   => a9993e36 4706816a ba3e2571 7850c26c 9cd0d89d
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vostc::toolkit {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Sha1Digest = std::array<std::uint8_t, 20>;

Sha256Digest sha256(std::string_view bytes);
Sha1Digest sha1(std::string_view bytes);

}  // namespace vostc::toolkit
