// The binary operators before target code: the choice of the operator by
// its text, the legality checks and their diagnostics, the result type,
// pointer scaling, the algebraic shortcuts, constant folding, and the
// finishing step that leaves the result in the caller's left record.
#pragma once

#include "compcore/codegen/operand.h"

#include <cstdint>

// Fold states.
enum FoldState : int32_t {
    kFoldInvalid = 0,         // invalid operand types: 401 at the end
    kFoldZeroDivisor = 1,     // a constant zero divisor: 400 at the end
    kFoldDone = 2,            // initial; after a slot: folded, or code emitted
    kFoldNeedsCode = 3,       // target code is needed
    kFoldLeftUnchanged = 4,   // the result is the left operand (converted at the end)
    kFoldPointerOffset = 5,   // a constant offset was folded into an address
    kFoldZeroElement = 6,     // pointer arithmetic on an element of size 0 (2024 reported)
};

// Operand classes of operandMatches.
constexpr uint32_t kMatchIntegral = 1;
constexpr uint32_t kMatchFloat = 2;
constexpr uint32_t kMatchPointer = 4;
constexpr uint32_t kMatchFunctionPointer = 8;

bool operandMatches(uint32_t mask, const object& op);

class CodeGenInfo {};
class AbstractOps : public CodeGenInfo {};

// The state of one binary operation and the checks, shortcuts and folds
// every operator slot shares.
class ExpressionHandling : public AbstractOps {
public:
    ExpressionHandling(object& left, object& right);

    object* leftOperand;
    object* rightOperand;
    uint32_t resultType = 0;
    int32_t foldState = kFoldDone;
    uint8_t swapped = 0;
    uint8_t exchangedForReverse = 0;   // set by the operator code; nothing reads it
    uint8_t reversedCompare = 0;
    uint8_t pointerDifference = 0;
    uint8_t truthValueResult = 0;
    // Two chars are worked on as chars, not as the ints C promotes them
    // to: set only where the result goes straight back into a char, whose
    // byte is the same either way.
    uint8_t keepCharWidth = 0;

    // The finishing step: 401 or 400 for a failed operation, else the result
    // made whole in the caller's left record. Reports can throw, so the
    // caller runs it; the destructor reports nothing.
    void finish();

protected:
    void computeResultType();
    bool bothOperandsMatch(uint32_t leftMask, uint32_t rightMask) const;
    void exchangeOperands();

    bool checkAdditive();
    bool checkSubtractive();
    bool checkMultiplicative();
    bool checkBitwise();
    bool checkComparison();
    void rejectFloatOrPointerPair();
    // 2104 for a function pointer, 2107 for a pointer in arithmetic.
    void warnFunctionPointer();
    void warnPointerArithmetic();
    // A constant zero divisor: fold state 1 and true.
    bool rejectZeroDivisor();
    // An operand the fold leaves out of the result, taken off the stack
    // when it was pushed there: no operator's code pops it.
    void dropDiscardedOperand(object& op);

    // Both operands constant: converted to the result type and folded into
    // the left; false when nothing was folded.
    bool foldConstants(const char* text);
    void foldSigned(const char* text);
    void foldUnsigned(const char* text);
    // False for "&" and "|", which a float does not fold.
    bool foldFloat(const char* text);
};

// The operator slots, overridden by the target's operator code.
class IMDExpressionHandling : public ExpressionHandling {
public:
    IMDExpressionHandling(object& left, object& right);
    virtual ~IMDExpressionHandling() = default;
    IMDExpressionHandling(const IMDExpressionHandling&) = delete;
    IMDExpressionHandling& operator=(const IMDExpressionHandling&) = delete;

    virtual void dispatchOperator(const char* text);
    virtual void add();
    virtual void subtract();
    virtual void multiply();
    virtual void divide();
    virtual void modulo();
    virtual void shiftLeft();
    virtual void shiftRight();
    virtual void equal();
    virtual void notEqual();
    virtual void less();
    virtual void lessEqual();
    virtual void greater();
    virtual void greaterEqual();
    virtual void bitOr();
    virtual void bitXor();
    virtual void bitAnd();

    // The left pointer of a pointer difference, kept for its element size.
    object savedLeftOperand;

protected:
    // Pointer plus or minus an integer: the offset scaled by the element size.
    void scalePointerOffset(char operatorCharacter);
    // The byte difference of two pointers divided by the element size.
    void dividePointerDifference();

private:
    void foldOrAskForCode(const char* text);
    void finishAdditive();
    // A shift's result type: its promoted left operand's.
    void takeShiftType();
};

// How the result of an operation is used: as a value, with chars promoted
// to int as C does, or only to be stored back into the char it was read
// from (the increment step), where 8 bits give the same byte.
enum class CharResult { Promoted, StoredAsChar };

// Folds the operator on the two records or emits its code; the result is
// described by the left record afterwards.
void applyBinaryOperator(const char* text, object& left, object& right, CharResult use = CharResult::Promoted);
// Consulted before applyBinaryOperator; declines every case.
bool tryOperatorShortcut(const char* text, object& left, object& right);
// 401 at the cursor.
void reportExpressionInternalError();
// "Invalid type for '<text>' operator" at the cursor.
void reportInvalidOperatorType(const char* text);
