// The cipher of enciphered libraries: the key-area check, the substitution
// table and feedback byte derived from the key area, and the byte rules that
// encipher and decipher. The reader and the enciphering tool share this unit,
// so both always agree.
#pragma once

#include <cstdint>

constexpr int kCipherKeyAreaSize = 16;
constexpr int kCipherKeyHalf = 8;
constexpr int kCipherTableSize = 256;

// Whether the second half of a key area stands in the cipher's fixed relation
// to its first half (checked byte by byte).
bool cipherKeyAreaValid(const uint8_t key[kCipherKeyAreaSize]);
// Fills bytes 8 to 15 of a key area from bytes 0 to 7.
void completeCipherKeyArea(uint8_t key[kCipherKeyAreaSize]);

// The substitution table and the initial feedback byte (one of the table's
// entries) of a key area.
void deriveCipherTable(const uint8_t key[kCipherKeyAreaSize], uint8_t table[kCipherTableSize],
                       uint8_t& initialFeedback);

// One byte at a file offset whose low 8 bits are offsetLow; the feedback byte
// is the cipher byte before it. decipherByte inverts encipherByte for the same
// feedback, offset and table.
uint8_t encipherByte(uint8_t clear, uint8_t feedback, uint8_t offsetLow,
                     const uint8_t table[kCipherTableSize]);
uint8_t decipherByte(uint8_t cipher, uint8_t feedback, uint8_t offsetLow,
                     const uint8_t table[kCipherTableSize]);
