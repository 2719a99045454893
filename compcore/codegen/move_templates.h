// The instruction templates of the operand moves, as data: per register and
// access class a main, a middle (between chunks) and a final template, for
// both CPUs and for loads, stores and immediate stores.
#pragma once

#include "compcore/codegen/codegen_state.h"

struct TemplateCell {
    MoveTemplate main;
    MoveTemplate middle;
    MoveTemplate final;
};

// Rows are the register codes B .. HL (0 to 9).
constexpr int kTemplateRows = 10;

// Generic loads (both CPUs): access classes 0 to 3.
extern const TemplateCell kGenericLoad[kTemplateRows][4];
// The maker's CPU loads: classes 0, 1, 2, 3 and 5 in columns 0 to 4.
extern const TemplateCell kMakerLoad[kTemplateRows][5];
// Generic stores: classes 1, 2, 3 in columns 0 to 2.
extern const TemplateCell kGenericStore[kTemplateRows][3];
// The maker's CPU stores: classes 1, 2, 3, 5 in columns 0 to 3.
extern const TemplateCell kMakerStore[kTemplateRows][4];
// Immediate stores of one constant byte: classes 2 and 3.
extern const TemplateCell kStoreImmediate[2];
// "inc hl" between the chunks of an access through HL.
extern const MoveTemplate kIncHl;
