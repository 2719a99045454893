// The instruction templates of the operand moves.
#include "compcore/codegen/move_templates.h"

namespace {

constexpr MoveTemplate op1(uint8_t a, int immediates = 0)
{
    return {static_cast<uint8_t>(1 | immediates << 4), {a, 0, 0}};
}
constexpr MoveTemplate op2(uint8_t a, uint8_t b, int immediates = 0)
{
    return {static_cast<uint8_t>(2 | immediates << 4), {a, b, 0}};
}
constexpr MoveTemplate op3(uint8_t a, uint8_t b, uint8_t c)
{
    return {3, {a, b, c}};
}

constexpr MoveTemplate E = kEmptyTemplate;
constexpr MoveTemplate INC = {1, {0x23, 0, 0}};

constexpr TemplateCell cell(MoveTemplate main) { return {main, E, E}; }
constexpr TemplateCell viaHl(MoveTemplate main) { return {main, INC, E}; }
constexpr TemplateCell none() { return {E, E, E}; }

}  // namespace

const MoveTemplate kIncHl = INC;

const TemplateCell kGenericLoad[kTemplateRows][4] = {
    // class 0 (ld r, n)     class 1 (ld r, (nn))      class 2 (ld r, (hl))   class 3 (ld r, (ix+d))
    {cell(op1(0x06, 1)), none(),                  viaHl(op1(0x46)), cell(op2(0xDD, 0x46))},   // B
    {cell(op1(0x0E, 1)), none(),                  viaHl(op1(0x4E)), cell(op2(0xDD, 0x4E))},   // C
    {cell(op1(0x16, 1)), none(),                  viaHl(op1(0x56)), cell(op2(0xDD, 0x56))},   // D
    {cell(op1(0x1E, 1)), none(),                  viaHl(op1(0x5E)), cell(op2(0xDD, 0x5E))},   // E
    {cell(op1(0x26, 1)), none(),                  viaHl(op1(0x66)), cell(op2(0xDD, 0x66))},   // H
    {cell(op1(0x2E, 1)), none(),                  viaHl(op1(0x6E)), cell(op2(0xDD, 0x6E))},   // L
    {cell(op1(0x3E, 1)), cell(op1(0x3A)),         viaHl(op1(0x7E)), cell(op2(0xDD, 0x7E))},   // A
    {cell(op1(0x01, 2)), cell(op2(0xED, 0x4B)),   viaHl(E),         none()},                  // BC
    {cell(op1(0x11, 2)), cell(op2(0xED, 0x5B)),   viaHl(E),         none()},                  // DE
    {cell(op1(0x21, 2)), cell(op1(0x2A)),         viaHl(E),         none()},                  // HL
};

const TemplateCell kMakerLoad[kTemplateRows][5] = {
    // class 0, 1, 2, 3, 5
    {none(), none(), none(), none(), none()},   // B
    {none(), none(), none(), none(), none()},   // C
    {none(), none(), none(), none(), none()},   // D
    {none(), none(), none(), none(), none()},   // E
    {none(), none(), none(), none(), none()},   // H
    {none(), none(), none(), none(), none()},   // L
    {none(), none(), none(), none(), none()},   // A
    // ld hl, (sp+n), then "ld b, h" "ld c, l"
    {none(), none(), none(), none(), {op1(0xC4), E, op2(0x44, 0x4D)}},   // BC
    // ld hl, (sp+n), then "ex de, hl"
    {none(), none(), none(), none(), {op1(0xC4), E, op1(0xEB)}},         // DE
    // ld hl, (hl+0); ld hl, (ix+d); ld hl, (sp+n)
    {none(), none(), cell(op3(0xDD, 0xE4, 0x00)), cell(op1(0xE4)), cell(op1(0xC4))},   // HL
};

const TemplateCell kGenericStore[kTemplateRows][3] = {
    // class 1: ld a, r then ld (nn), a    class 2: ld (hl), r    class 3: ld (ix+d), r
    {cell(op2(0x78, 0x32)), viaHl(op1(0x70)), cell(op2(0xDD, 0x70))},   // B
    {cell(op2(0x79, 0x32)), viaHl(op1(0x71)), cell(op2(0xDD, 0x71))},   // C
    {cell(op2(0x7A, 0x32)), viaHl(op1(0x72)), cell(op2(0xDD, 0x72))},   // D
    {cell(op2(0x7B, 0x32)), viaHl(op1(0x73)), cell(op2(0xDD, 0x73))},   // E
    {cell(op2(0x7C, 0x32)), viaHl(op1(0x74)), cell(op2(0xDD, 0x74))},   // H
    {cell(op2(0x7D, 0x32)), viaHl(op1(0x75)), cell(op2(0xDD, 0x75))},   // L
    {cell(op1(0x32)),       viaHl(op1(0x77)), cell(op2(0xDD, 0x77))},   // A
    {cell(op2(0xED, 0x43)), viaHl(E),         none()},                  // BC
    {cell(op2(0xED, 0x53)), viaHl(E),         none()},                  // DE
    {cell(op1(0x22)),       viaHl(E),         none()},                  // HL
};

const TemplateCell kMakerStore[kTemplateRows][4] = {
    // class 1, 2, 3, 5
    {none(), none(), none(), none()},   // B
    {none(), none(), none(), none()},   // C
    {none(), none(), none(), none()},   // D
    {none(), none(), none(), none()},   // E
    {none(), none(), none(), none()},   // H
    {none(), none(), none(), none()},   // L
    {none(), none(), none(), none()},   // A
    {none(), none(), none(), none()},   // BC
    {none(), none(), none(), none()},   // DE
    // ld (ix+d), hl; ld (sp+n), hl
    {none(), none(), cell(op1(0xF4)), cell(op1(0xD4))},   // HL
};

const TemplateCell kStoreImmediate[2] = {
    {op1(0x36, 1), INC, E},         // class 2: ld (hl), n
    {op2(0xDD, 0x36, 1), E, E},     // class 3: ld (ix+d), n
};
