// MD5 through the system's cryptography gives the same digests on Linux
// (libcrypto) and on Windows (CNG).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reports/md5.h"

namespace {

// Formats the digest as lowercase hex, two characters per digest byte. It returns the word
// "failed" when md5 reports failure, so a failing call shows up as a mismatch against any expected
// digest instead of ending the test.
std::string hex_md5(const std::vector<uint8_t> &bytes) {
    uint8_t digest[morvane::reports::kMd5Length] = {};
    if (!morvane::reports::md5(bytes.data(), bytes.size(), digest))
        return "failed";
    std::string text;
    // Two hex digits plus the null that snprintf always writes.
    char pair[3];
    for (uint8_t b : digest) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// Copies the characters byte for byte without a terminator, so "" becomes an empty buffer.
std::vector<uint8_t> bytes_of(const std::string &text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(PortableMd5, DigestsOfTheReferenceVectors) {
    const struct {
        const char *input;
        const char *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
    };
    for (const auto &c : cases) EXPECT_EQ(hex_md5(bytes_of(c.input)), c.digest) << c.input;
    std::string digits;
    // Eight runs of ten digits give 80 bytes, more than one 64-byte MD5 block, so the input and
    // its padding span two blocks.
    for (int i = 0; i < 8; ++i) digits += "1234567890";
    EXPECT_EQ(hex_md5(bytes_of(digits)), "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(PortableMd5, DigestOfATableSizedSample) {
    std::vector<uint8_t> sample(2048);
    // Each byte is i*7+3 truncated to eight bits, for example i=40 gives 283, stored as 27.
    // Because 7 is odd, the pattern repeats only every 256 bytes.
    for (size_t i = 0; i < sample.size(); ++i) sample[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(hex_md5(sample), "23398bb02c75378fb86bf1b62d860dee");
}

}  // namespace
