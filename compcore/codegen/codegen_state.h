// The code generator's shared state between moves: stack depth and frame
// bias, the last store of HL and the reload check, the zero-load shortcut,
// the boolean-result words, the instruction-template state, and the
// current function's attribute questions the moves ask.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

// Register codes: single registers, register kinds, and "none" (as a move
// target: the primary register of the operand's type).
enum RegisterCode : int32_t {
    kRegisterB = 0, kRegisterC = 1, kRegisterD = 2, kRegisterE = 3, kRegisterH = 4, kRegisterL = 5,
    kRegisterA = 6, kRegisterBC = 7, kRegisterDE = 8, kRegisterHL = 9, kRegisterAF = 10, kRegisterIX = 11, kRegisterIY = 12,
    kRegisterNone = 13,
};

// Bytes pushed since the frame was set up (negative: each push subtracts 2).
extern int16_t gStackDepth;
// Bytes between the stack pointer and the frame offsets (the frame size).
extern int16_t gFrameBias;

struct symbol;
// The last store of HL to memory: its access class (0: none, matches
// nothing), the place it went to (class 1: the symbol and the byte offset
// from it, which name the address also before it is placed; class 5: the
// stack offset), and the code address where the store ended.
struct LastHlStore {
    int32_t accessClass = 0;
    const symbol* target = nullptr;
    int32_t offset = 0;
    ADDR24 end = gNullAddress;
};
extern LastHlStore gLastHlStore;
// While set (the loop condition of a for statement), a load of what HL was
// just stored to is skipped when nothing in between can have changed HL.
extern uint8_t gReloadCheck;
// Set by the assignment level when the right side is an integer literal: a
// constant 0 into HL becomes "bool hl", "ld l, h" on the maker's CPU.
extern uint8_t gZeroLoadShortcut;
// Both words set: the primary register holds an int 0 or 1.
extern int16_t gResultIsBoolean[2];
void forgetBooleanResult();

// An instruction template: a header byte (low 4 bits: opcode bytes that
// follow; bits 4 to 6: immediate bytes the instruction takes) and its opcode
// bytes.
struct MoveTemplate {
    uint8_t header;
    uint8_t opcode[3];

    int opcodeCount() const { return header & 0x0F; }
    int immediateCount() const { return (header >> 4) & 0x07; }
    bool empty() const { return opcodeCount() == 0; }
};
constexpr MoveTemplate kEmptyTemplate = {0, {0, 0, 0}};

// The template state that lives from one template step to the next.
struct TemplateState {
    int32_t primaryKind = kRegisterNone;     // the register kind that now holds the primary value
    int16_t stepSize = 0;
    int32_t lastClass = 6;
    int16_t lastImmediateCount = 0;
    MoveTemplate middle = kEmptyTemplate;
    MoveTemplate final = kEmptyTemplate;
};
extern TemplateState gTemplateState;

// The current function's attributes as the moves read them.
bool functionUsesIx();
bool functionSizeOptimised();
bool functionHasIndirectFrame();

// Everything above, the pending push included, back to its compile-start state.
void resetCodeGeneratorFlags();
