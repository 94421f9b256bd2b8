/*
 * Compares Md5 with known digests, for the RFC's sample texts and for lengths around the padding
 * boundary, after Hex has turned the 16 bytes into text.
 */
#include "app/Md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The high half of each byte comes first, so 0xd4 becomes "d4".
std::string Hex(const std::array<std::uint8_t, 16>& d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

} // namespace

TEST(Md5, RfcTestSuite) {
    const std::pair<std::string, std::string> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : suite)
        EXPECT_EQ(Hex(sonalis::Md5(text.data(), text.size())), digest) << text;
}

TEST(Md5, PaddingBoundaries) {
    // 55, 56 and 64 bytes straddle the one/two padding block boundary.
    EXPECT_EQ(Hex(sonalis::Md5(std::string(55, 'a').data(), 55)), "ef1772b6dff9a122358552954ad0df65");
    // 56 bytes plus the marker byte and the 8-byte length make 65, one too many for a 64-byte
    // block; with 55 they fit exactly.
    EXPECT_EQ(Hex(sonalis::Md5(std::string(56, 'a').data(), 56)), "3b0c8ac703f828b04c6c197006d17218");
    // The data fills its block, leaving the padding a block of its own.
    EXPECT_EQ(Hex(sonalis::Md5(std::string(64, 'a').data(), 64)), "014842d480b571495a4a0363793f7367");
}
