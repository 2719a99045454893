// The operand record that carries every value from the front end to the code
// generator, its constructors, the builder, and the small queries every
// code-generator unit asks of it.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/tables/cc_stab.h"

#include <cstdint>
#include <string>

// Type codes that the generator names.
enum TypeCode : int32_t {
    kTypeNull = 0,
    kTypeChar = 1,
    kTypeInt = 2,
    kTypeUnsigned = 3,
    kTypeLong = 4,
    kTypeUnsignedLong = 5,
    kTypeFloat = 7,
    kTypeLabel = 11,
    kTypeVoid = 12,      // also a 16-bit address value
    kTypeFirstTag = 16,
};

// Location codes.
enum LocationCode : uint8_t {
    kLocConstant = 0,
    kLocGlobal = 1,
    kLocFrame = 2,
    kLocLocalStatic = 3,
    kLocExtern = 252,
    kLocStack = 254,
    kLocPrimary = 255,
};

// Declarator levels: 4 bits each, the outermost in the lowest bits; the low
// 2 bits of a level are its kind.
enum DeclaratorKind : uint32_t {
    kLevelPlain = 0,
    kLevelArray = 1,
    kLevelPointer = 2,
    kLevelFunction = 3,
};
inline uint32_t firstLevel(uint32_t modifier) { return modifier & 3; }
inline uint32_t secondLevel(uint32_t modifier) { return (modifier >> 4) & 3; }

struct object {
    int32_t type = 0;
    uint8_t location = 0;
    uint32_t modifier = 0;
    ::symbol* symbol = nullptr;    // gLiteralLabelSymbol for a string literal
    int32_t value = 0;             // constant, frame offset or label addend
    uint16_t* dimensions = nullptr;

    uint32_t isLvalue : 1;
    uint32_t charInA : 1;
    uint32_t memoryClass : 2;      // 0 ordinary, 1 shared, 2 protected
    uint32_t qualifierBits : 6;    // opaque copy of the symbol's bits 7-12
    uint32_t cofunctionBit : 1;    // opaque copy of the symbol's bit 6
    uint32_t firstTimeBit : 1;     // opaque copy of the symbol's bit 5
    uint32_t valueNotNeeded : 1;   // a lone increment: the old value is not loaded
    uint32_t storeAlreadyDone : 1; // the store has been made: the next store is skipped
    uint32_t addressable : 1;
    uint32_t internalIo : 1;
    uint32_t externalIo : 1;

    uint8_t assignable = 0;
    uint8_t typeOnly = 0;
    uint8_t addressTaken = 0;
    uint8_t isAssignmentResult = 0;
    uint8_t dereferenced = 0;
    uint8_t errorStandIn = 0;        // stands for a name said to be undeclared: its checks are not said again
    uint32_t builtinCode = 0;        // carried along, not interpreted here
    int16_t frameAddressUsed = 0;    // no run-time pointer check needed
    int16_t resultInFlags = 0;       // an equality answer is in the zero flag
    int16_t flagSense = 0;           // an ordered answer is in the carry flag (-1 set true, 1 clear true)
    const char* labelText = nullptr;
    const std::string* literalText = nullptr;

    object()
        : isLvalue(0), charInA(0), memoryClass(0), qualifierBits(0), cofunctionBit(0),
          firstTimeBit(0), valueNotNeeded(0), storeAlreadyDone(0), addressable(0),
          internalIo(0), externalIo(0)
    {
    }
};

// The pseudo-symbol whose address in an operand marks a string literal.
extern ::symbol gLiteralLabelSymbol;

// Symbol flag bits copied into operands.
constexpr uint16_t kSymbolMemoryClassShift = 2;
constexpr uint16_t kSymbolFirstTimeBit = 0x0020;
constexpr uint16_t kSymbolCofunctionBit = 0x0040;
constexpr uint16_t kSymbolQualifierShift = 7;
constexpr uint16_t kSymbolInternalIoBit = 0x4000;
constexpr uint16_t kSymbolExternalIoBit = 0x8000;
// refFlags bit 0: the symbol's address was used as a value.
constexpr uint8_t kSymbolAddressTaken = 0x01;
// refFlags bit 2: the declaration was refused and said (more declarator
// levels than the compiler holds): its uses say nothing more.
constexpr uint8_t kSymbolDeclarationRefused = 0x04;

// Non-zero while the condition of "#if" or "#elif" is computed: int and
// unsigned act there as long and unsigned long.
extern uint8_t gConditionArithmetic;
// The type an integer operand of `type` is computed in: itself, or while a
// condition is computed, long for char and int and unsigned long for
// unsigned.
int32_t arithmeticType(int32_t type);

// Fills every builder-owned field of the operand; typeOnly, addressTaken,
// isAssignmentResult, dereferenced and builtinCode are left alone.
void buildObject(object& op, uint8_t location, int16_t type, uint32_t modifier, ::symbol* entry,
                 int32_t value, uint16_t* dimensions, int lvalue, int inA);

// Constant kinds of MakeObject.
enum class ConstantKind { Int, Long, UnsignedLong, Address };

class MakeObject : public object {
public:
    // From a symbol: its kind as the location (4 and 5 become 3), its type,
    // declarator word, value and dimensions; an lvalue unless an array or
    // function.
    explicit MakeObject(::symbol* entry);
    // An int constant.
    explicit MakeObject(int32_t value);
    MakeObject(ConstantKind kind, int32_t value);
    // An empty operand.
    MakeObject(int32_t type, uint32_t modifier, uint8_t location, bool lvalue);
};

// --- Queries.
uint16_t typeSize(int32_t type);
uint16_t storedOperandSize(const object& op);
// Mode 0: the operand itself (an address counts 2), 1: what it designates,
// 2: its base type.
uint16_t operandSize(const object& op, int mode);
int32_t operandType(const object& op, int mode);
// The C type text for messages (a shared buffer, overwritten by the next call).
const char* typeNameOf(const object& op);
const char* operandSymbolName(const object& op);
bool isStaticLocation(uint8_t location, const object& op);
bool isStaticFunction(const object& op);
bool isFunctionPointer(const object& op);
bool isAddressKnown(const object& op);
// The label record of a name, the local scope first; null when neither has it.
class QnFixupRec;
const QnFixupRec* labelRecordOf(const char* name);
bool isConstantEqual(const object& op, double x);
int memoryClassOf(const object& op);
bool isLongOrFloat(const object& op);
int32_t conversionTypeOf(const object& op);
bool isInIoSpace(const object& op);
// The offset of a frame local from the stack pointer at this point.
int32_t stackOffsetOf(const object& op);
// The (ix+d) displacement of a frame local, or 0 when it has none.
int32_t ixOffsetOf(const object& op);
// The byte size of what an array or pointer operand designates; 0 for others.
uint16_t elementSize(const object& op);
// The symbol's own byte size: the element size of its operand with one
// pointer level in front.
uint16_t symbolObjectSize(const ::symbol* entry);

// Fixup flag of resolveOperandAddress: the patch position lies in the root
// constants, not in the current code cache. Never passed to the fixups.
constexpr uint32_t kPatchInRootConstants = 0x10000;
// The 24-bit address of a memory operand plus the addend; records a label
// reference when the address is still open.
ADDR24 resolveOperandAddress(const object& op, int32_t addend, uint32_t flags);
