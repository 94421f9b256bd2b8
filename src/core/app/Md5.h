#pragma once
// MD5 message digest (RFC 1321): the amplifier checks every live set with it.
#include <array>
#include <cstddef>
#include <cstdint>

namespace sonalis {

std::array<std::uint8_t, 16> Md5(const void* data, std::size_t size);

} // namespace sonalis
