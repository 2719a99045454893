// The operand moves: loads of operands into registers, stores of the primary
// register into operands, immediate stores, pushes and pops, for both CPUs.
// Simple loads and stores go out as bytes from the instruction templates;
// register shuffles, stack traffic and routine calls as assembly lines.
#pragma once

#include "compcore/codegen/operand_items.h"
#include "compcore/codegen/register_sets.h"

#include <cstdint>

struct object;

// Access classes: how an operand is reached.
enum AccessClass : int32_t {
    kAccessImmediate = 0,
    kAccessAbsolute = 1,
    kAccessThroughHl = 2,
    kAccessIndexed = 3,
    kAccessInRegister = 4,
    kAccessStackRelative = 5,
    kAccessImpossible = 6,
};

// Template operations.
enum TemplateOperation : int {
    kTemplateLoad = 10,
    kTemplateStore = 11,
    kTemplateStoreImmediate = 12,
};

// The state of one move bound to one operand.
class CodeGenForObject {
public:
    explicit CodeGenForObject(object& op);
    virtual ~CodeGenForObject() = default;
    CodeGenForObject(const CodeGenForObject&) = delete;
    CodeGenForObject& operator=(const CodeGenForObject&) = delete;

    // The access class of the operand where it now is.
    int32_t classifyAccess() const;

    int32_t accessClass = kAccessImpossible;
    OpcodeOperand immediate;
    OpcodeOperand address;
    OpcodeOperand displacement;
    uint8_t loadedIntoA = 0;
    int16_t displacementValue = 0;
    object* operand;
    uint32_t chunkOffset = 0;
    PrimaryRegister registers;
    ADDR24 chunkAddress = gNullAddress;
    uint8_t immediateBuilt = 0;

protected:
    // The three slots of the template loop.
    virtual void emitFinalTemplate() = 0;
    virtual void emitIoPrefix() = 0;
    virtual void emitMiddleTemplate(int remaining) = 0;

    void setAccessClass() { accessClass = classifyAccess(); }
    // Reports why the operand cannot be reached (class 6): on the Z180 a
    // frame operand of a function without an IX frame says what to do.
    void reportUnreachable() const;
    // Moves count bytes of the operand by templates (load, store or
    // immediate store), chunk by chunk.
    void emitMoveTemplate(int operation, int count);
    // The template loop itself; emitMoveTemplate checks what it emitted.
    void emitTemplateSteps(int operation, int count);
    bool emitLoadTemplate(int32_t reg, int32_t cls);
    bool emitStoreTemplate(int32_t reg, int32_t cls);
    bool emitStoreImmediateTemplate(int32_t cls);
    // The operand bytes of the template just emitted.
    void emitOperandBytes(int operation);
    // The 16-bit address of the operand plus the offset, with its fixups.
    void emitAddressBytes(uint32_t offset);
    void buildImmediate();

private:
    int maxChunk() const;
    bool reloadIsRedundant(int32_t reg) const;
    bool zeroLoadShortcut(int32_t reg, int count);
    void emitTemplateBytes(const MoveTemplate& t);
    void installTemplates(const MoveTemplate& middle, const MoveTemplate& final, int32_t cls,
                          const MoveTemplate& main, int32_t reg);
};

class MoveObject : public CodeGenForObject {
public:
    explicit MoveObject(object& op) : CodeGenForObject(op) {}

    // Brings the operand's value (or, in address mode, its address) into the
    // register kind (kRegisterNone: the primary register of its type); a plain
    // char goes to A when charToA is set.
    void moveTo(int32_t kind, bool addressMode, bool charToA);
    void loadValue();
    // Puts the operand's address into BC, DE or HL.
    void loadPair(int32_t kind);
    // Stores the primary register into the operand's location.
    void storeValue();
    // Assigns the constant source operand to this operand.
    void storeOperandValue(object& source);
    void pushValue(int32_t kind);
    void popValue(int32_t kind);
    // A 16-bit constant into BC, DE or HL.
    void loadConstant(int32_t kind, uint16_t value);

protected:
    void emitFinalTemplate() override;
    void emitIoPrefix() override;
    void emitMiddleTemplate(int remaining) override;

private:
    void loadByTemplate();
    void storeRegisters();
    void storeByTemplate();
    // A store through HL of the value in HL while the registers it would
    // move to hold a value waiting for its push.
    void storeThroughHlBesideWaitingValue();
    void pushRegisters();
    void popRegisters();
    // "ld r, 0" for the high register r of a pair that took a char.
    void loadHighZero(int32_t high);
    void storeThroughStackedAddress();
};
