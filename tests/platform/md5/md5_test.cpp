// MD5 through our declarations of the system's exported functions.
#include "platform/md5/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
std::string hexDigest(const std::string& text, std::size_t pieces = 1)
{
    MD5_CTX context;
    MD5Init(&context);
    // Feed in several pieces to exercise the context's carried state.
    std::size_t step = text.empty() ? 0 : (text.size() + pieces - 1) / pieces;
    for (std::size_t at = 0; at < text.size(); at += step) {
        std::string piece = text.substr(at, step);
        MD5Update(&context, reinterpret_cast<const unsigned char*>(piece.data()),
                  static_cast<unsigned int>(piece.size()));
    }
    MD5Final(&context);
    std::string hex;
    char two[3];
    for (unsigned char byte : context.digest) {
        std::snprintf(two, sizeof two, "%02x", byte);
        hex += two;
    }
    return hex;
}
} // namespace

TEST(Md5Test, KnownDigests)
{
    EXPECT_EQ(hexDigest(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(hexDigest("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // More than one 64-byte block, fed in uneven pieces.
    EXPECT_EQ(hexDigest("12345678901234567890123456789012345678901234567890123456789012345678901234567890", 3),
              "57edf4a22be3c955ac49da2e2107b67a");
}
