// Host traps: the byte sequence ED FE nn, undefined on both CPUs, hands
// control to a C++ handler of nn; the numbers here are the built-in ones (the
// kit's README lists the same). A trap only computes into registers; the
// assembly around it keeps each routine's stack contract.
//
// Operands of the built-in arithmetic traps:
//   left  = the 4 bytes at SP+2 (little-endian), that is the operand the
//           caller pushed before its call, seen from the routine's first
//           instruction;
//   right = BC:DE (B the high byte);
//   result in BC:DE, except the compares, whose result is HL.
#pragma once

#include <cstdint>

namespace sim {

enum TrapNumber : uint8_t {
    // Stops the run: reason exit, value the word at SP+2.
    kTrapExit = 0x00,
    // Stops the run: reason run-time error, value HL.
    kTrapRuntimeError = 0x01,

    // 32-bit integers: BC:DE := left op right.
    kTrapLongMul = 0x10,  // low 32 bits of the product (signed and unsigned alike)
    kTrapLongDiv = 0x11,  // signed quotient; x/0 = 0
    kTrapULongDiv = 0x12, // unsigned quotient; x/0 = 0
    kTrapLongMod = 0x13,  // signed remainder (sign of the dividend); x%0 = x
    kTrapULongMod = 0x14, // unsigned remainder; x%0 = x
    // Shifts by the right operand taken mod 32.
    kTrapLongShl = 0x15,
    kTrapLongSar = 0x16,  // arithmetic right shift
    kTrapULongShr = 0x17, // logical right shift

    // IEEE single floats: BC:DE := left op right.
    kTrapFloatAdd = 0x20,
    kTrapFloatSub = 0x21,
    kTrapFloatMul = 0x22,
    kTrapFloatDiv = 0x23,
    // HL := -1 (0xFFFF) when left < right, 0 when equal, 1 when greater,
    // 2 when either is a NaN.
    kTrapFloatCompare = 0x24,

    // Conversions, in registers only.
    kTrapIntToFloat = 0x30,   // HL signed      -> BC:DE float
    kTrapUIntToFloat = 0x31,  // HL unsigned    -> BC:DE float
    kTrapLongToFloat = 0x32,  // BC:DE signed   -> BC:DE float
    kTrapULongToFloat = 0x33, // BC:DE unsigned -> BC:DE float
    // BC:DE float -> BC:DE integer: truncated toward zero, 0 when its size is
    // above 9.0e18 (or NaN), then the low 32 bits; narrower results take DE.
    kTrapFloatToLong = 0x34,

    // The simulated board's kit routines. The simulator installs no handler
    // for them (a plain run stops "unknown-trap"); the board installs its own.
    kTrapPutChar = 0x40,       // the character at SP+2 goes to the program's output
    kTrapGetChar = 0x41,       // HL := the next input character
    kTrapCharsWaiting = 0x42,  // HL := the number of input characters waiting
    kTrapWatchResult = 0x43,   // a watch's result: type at SP+3, declarator SP+4, value SP+8
};

class Simulator;
// Installs the handlers of the arithmetic traps above (the simulator's
// constructor does; exit and run-time error are its own).
void installArithmeticTraps(Simulator& simulator);

} // namespace sim
