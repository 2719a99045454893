// The bytes of one instruction operand waiting to be emitted: an immediate
// constant, an address or a displacement, emitted into the code or into the
// root constants.
#pragma once

#include <cstdint>

struct object;

class GenericItem {
public:
    virtual ~GenericItem() = default;

    // The value's count low-order bytes, lowest first.
    void set(uint32_t value, int16_t count);
    // The bytes of a constant operand by its type (12 when it has a
    // declarator level): char 1, int 2, long and float 4, address 2; 623
    // for another type (the item stays empty).
    void setFromOperand(const object& op);
    // Emits up to n of the remaining bytes; the item is empty once all are out.
    void emitBytes(int n);
    bool empty() const { return count == 0; }

    uint32_t value = 0;
    int16_t count = 0;
    int16_t position = 0;

protected:
    virtual void emitOne(uint8_t byte) = 0;
};

// Into the current code cache.
class OpcodeOperand : public GenericItem {
protected:
    void emitOne(uint8_t byte) override;
};

// Into the root constants (initialised data).
class InitializedData : public GenericItem {
protected:
    void emitOne(uint8_t byte) override;
};
