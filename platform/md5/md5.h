// MD5 (RFC 1321) digests through the functions that the system's advapi32
// exports: declare a context, MD5Init, MD5Update as often as needed, MD5Final,
// then read the 16 bytes of `digest`.
#pragma once

#include <windows.h>

struct MD5_CTX {
    ULONG i[2];              // bit count, low word first
    ULONG buf[4];            // running state
    unsigned char in[64];    // the block being filled
    unsigned char digest[16];
};
static_assert(sizeof(MD5_CTX) == 104, "MD5_CTX has the exported layout");

extern "C" {
void WINAPI MD5Init(MD5_CTX* context);
void WINAPI MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int length);
void WINAPI MD5Final(MD5_CTX* context);
}
