// The flag arithmetic of the simulated CPUs: 8-bit and 16-bit operations that
// return their result and set F the way the Z180 documents it (bits 3 and 5
// of F are always 0).
#pragma once

#include <cstdint>

namespace sim {

constexpr uint8_t kFlagC = 0x01;
constexpr uint8_t kFlagN = 0x02;
constexpr uint8_t kFlagPV = 0x04;
constexpr uint8_t kFlagH = 0x10;
constexpr uint8_t kFlagZ = 0x40;
constexpr uint8_t kFlagS = 0x80;

namespace alu {

bool parityEven(uint8_t value);
// S and Z of an 8-bit value.
uint8_t signZero(uint8_t value);
// S, Z and even parity in P/V of an 8-bit value (H, N, C clear).
uint8_t signZeroParity(uint8_t value);

uint8_t add8(uint8_t a, uint8_t b, bool carryIn, uint8_t& f);
uint8_t sub8(uint8_t a, uint8_t b, bool carryIn, uint8_t& f);
uint8_t and8(uint8_t a, uint8_t b, uint8_t& f);
uint8_t xor8(uint8_t a, uint8_t b, uint8_t& f);
uint8_t or8(uint8_t a, uint8_t b, uint8_t& f);
// inc and dec keep C.
uint8_t inc8(uint8_t a, uint8_t& f);
uint8_t dec8(uint8_t a, uint8_t& f);
uint8_t daa(uint8_t a, uint8_t& f);

// The operation selected by bits 3-5 of the 8-bit arithmetic group
// (add adc sub sbc and xor or cp); cp leaves a unchanged.
uint8_t arithmetic8(unsigned operation, uint8_t a, uint8_t b, uint8_t& f);

// CB-page rotates and shifts by bits 3-5 (rlc rrc rl rr sla sra - srl; 6 is
// not a documented operation and must be refused before).
uint8_t rotate8(unsigned operation, uint8_t value, uint8_t& f);

// add hl,rr: H from bit 11, N clear, C; S, Z and P/V kept.
uint16_t add16(uint16_t a, uint16_t b, uint8_t& f);
// adc hl,rr and sbc hl,rr: every flag from the 16-bit result.
uint16_t adc16(uint16_t a, uint16_t b, uint8_t& f);
uint16_t sbc16(uint16_t a, uint16_t b, uint8_t& f);

} // namespace alu
} // namespace sim
