// Base64: the RFC 4648 test vectors both ways, every byte value round trip, and the texts the
// strict decoder refuses.
#include <gtest/gtest.h>

#include "base64.h"

namespace {

std::string encode(const std::string &bytes)
{
    // The size is passed along with the pointer, so a zero byte in the middle or at the end is
    // encoded like the others.
    return base64_encode(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

TEST(Base64, TheRfcVectorsEncodeAndDecode)
{
    const std::pair<const char *, const char *> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto &[bytes, text] : vectors) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(encode(bytes), text);
        std::string decoded;
        EXPECT_TRUE(base64_decode(text, decoded));
        EXPECT_EQ(decoded, bytes);
    }
}

TEST(Base64, EveryByteValueGoesRound)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(255 - i);
    // The three sizes leave 2, 0 and 1 bytes after the last whole group of three, so the texts end
    // in one "=", none and two. Only 256 reaches the byte 0, as the bytes run downwards.
    for (std::size_t size : {254u, 255u, 256u}) {
        std::string decoded, text = encode(bytes.substr(0, size));
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789+/="),
                  std::string::npos);
        ASSERT_TRUE(base64_decode(text, decoded));
        EXPECT_EQ(decoded, bytes.substr(0, size));
    }
}

TEST(Base64, WhatEncodeWouldNotWriteIsRefused)
{
    // "Zh==" and "Zm9=" have valid letters and padding but set bits that no byte uses: "h" is 33,
    // 100001, and its low four bits must be zero, as in "Zg==".
    for (const char *text : {"Zg=", "Zm9vY", "Zm9v\nYmFy", "Zm9-", "Zm9_",
                             "Zg==Zg==", "Z===", "====", "Zh==", "Zm9=", " Zm9v", "Zm8=\n"}) {
        SCOPED_TRACE(text);
        std::string decoded;
        EXPECT_FALSE(base64_decode(text, decoded));
    }
}

}   // namespace
