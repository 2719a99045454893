// Register sets: the registers that hold one value (the primary register of
// a type), the walk over them byte by byte, and the collision of an operand
// with a set.
#pragma once

#include "compcore/codegen/codegen_state.h"

#include <cstdint>

struct object;

struct RegisterEntry {
    int32_t kind = kRegisterNone;
    int32_t high = kRegisterNone;
    int32_t low = kRegisterNone;
    int16_t size = 0;
};

class PrimaryRegister {
public:
    PrimaryRegister() = default;

    void clear();
    // One named kind; later type-based fills leave it unchanged.
    void setFixed(int32_t kind);
    // The registers of a type: A or HL (char), HL, DE then BC (long and
    // float), addressKind (address); 637 for any other type.
    void setPrimaryForType(int32_t type, int32_t addressKind = kRegisterHL);
    // The register that receives the next n bytes (see the walk rule).
    int32_t nextRegister(int n);
    int32_t nextRegisterKind() const;
    int32_t highPartRegister() const;
    bool holdsKind(int32_t kind) const;
    int32_t firstKind() const { return count > 0 ? entries[0].kind : kRegisterNone; }
    int32_t currentKind() const { return count > 0 ? entries[current].kind : kRegisterNone; }

    RegisterEntry entries[2];
    int16_t count = 0;
    int16_t current = 0;
    int16_t position = 0;
    uint8_t fixed = 0;
    int16_t totalSize = 0;
    uint8_t charInHl = 1;

private:
    void add(int32_t kind);
};

// The answer of a collision analysis: the operand's registers and whether
// they meet the given set.
class ARegisterCollision : public PrimaryRegister {
public:
    uint8_t collides = 0;
};

// The type whose primary registers hold the operand where it now is.
int32_t registerTypeOf(const object& op);
ARegisterCollision analyseCollision(const object& op, const PrimaryRegister& set, bool lvalueBusy);

// Built before a move writes the registers of a set: the pending push is
// flushed when the pending operand lives in them.
class PreventRegisterCollision : public PrimaryRegister {
public:
    PreventRegisterCollision(const PrimaryRegister& written, const object* mover);
};
