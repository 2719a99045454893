// The cipher of enciphered libraries (see lib_cipher.h).
#include "compcore/input/lib_cipher.h"

namespace {

// Checks and completes the 16-byte key area, derives a 256-entry table and a first feedback byte
// from it, and enciphers or deciphers one byte at a time. No state is kept here: the caller
// derives the table first, then hands in the feedback byte and the low offset byte with every
// call.
constexpr uint8_t rotateLeft(uint8_t value, unsigned count)
{
    count &= 7u;
    return count == 0 ? value : static_cast<uint8_t>((value << count) | (value >> (8u - count)));
}

constexpr uint8_t rotateRight(uint8_t value, unsigned count)
{
    // A count of 0 becomes 8, which rotateLeft masks back to 0.
    return rotateLeft(value, 8u - (count & 7u));
}

// The byte of the key area's second half that belongs to byte i of its first.
constexpr uint8_t keyCheckByte(uint8_t first, unsigned i)
{
    // For example, 0x5A at i = 0 gives 0xFF, which no rotation changes, and 0xFF ^ 0x3B = 0xC4.
    return static_cast<uint8_t>(rotateLeft(static_cast<uint8_t>(first ^ 0xA5u), i + 3u) ^ (0x3Bu * (i + 1u)));
}

// The rotation of one byte: from the feedback byte and the offset.
constexpr unsigned rotationOf(uint8_t feedback, uint8_t offsetLow)
{
    return static_cast<unsigned>((feedback ^ (offsetLow >> 3)) & 7u);
}

}  // namespace

bool cipherKeyAreaValid(const uint8_t key[kCipherKeyAreaSize])
{
    for (unsigned i = 0; i < kCipherKeyHalf; ++i)
        if (key[kCipherKeyHalf + i] != keyCheckByte(key[i], i))
            return false;
    return true;
}

void completeCipherKeyArea(uint8_t key[kCipherKeyAreaSize])
{
    for (unsigned i = 0; i < kCipherKeyHalf; ++i)
        key[kCipherKeyHalf + i] = keyCheckByte(key[i], i);
}

void deriveCipherTable(const uint8_t key[kCipherKeyAreaSize], uint8_t table[kCipherTableSize],
                       uint8_t& initialFeedback)
{
    for (unsigned i = 0; i < kCipherTableSize; ++i) {
        const uint8_t index = static_cast<uint8_t>(i);
        const uint8_t a = rotateLeft(static_cast<uint8_t>(key[i & 15u] ^ index), key[(i + 5u) & 15u]);
        // Since 7 is odd, i * 7 + 3 reaches all 16 key bytes in every run of 16 entries.
        const uint8_t b = rotateRight(key[(i * 7u + 3u) & 15u], i >> 4);
        table[i] = static_cast<uint8_t>(a ^ b ^ rotateLeft(index, 3));
    }
    initialFeedback = table[static_cast<uint8_t>(key[0] ^ key[15])];
}

uint8_t encipherByte(uint8_t clear, uint8_t feedback, uint8_t offsetLow, const uint8_t table[kCipherTableSize])
{
    const uint8_t mixed = rotateLeft(static_cast<uint8_t>(clear ^ table[offsetLow]), rotationOf(feedback, offsetLow));
    return static_cast<uint8_t>(static_cast<uint8_t>(~mixed) ^ table[feedback]);
}

uint8_t decipherByte(uint8_t cipher, uint8_t feedback, uint8_t offsetLow, const uint8_t table[kCipherTableSize])
{
    // Undoes encipherByte's steps in reverse order; the table is only XORed in, so its entries may
    // repeat.
    const uint8_t mixed = static_cast<uint8_t>(~static_cast<uint8_t>(cipher ^ table[feedback]));
    return static_cast<uint8_t>(rotateRight(mixed, rotationOf(feedback, offsetLow)) ^ table[offsetLow]);
}
