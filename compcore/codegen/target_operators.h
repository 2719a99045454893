// The target code of the binary operators that do not fold: the placement
// of both operands in HL, DE or on the stack, inline 16-bit code, calls of
// the run-time routines for 32-bit and float work, and comparisons that
// leave their answer in the flags or an int 0 or 1 in HL.
#pragma once

#include "compcore/codegen/operator_checks.h"

#include <cstdint>

// Operand kinds of the placement: where loadOperand puts an operand.
enum OperandKind : int {
    kInPlace = 0,
    kInPrimary = 1,
    kInDe = 2,
    kOnStack = 3,
};

// What prepareOperands does when the operands end up in reverse order.
enum ReverseMode : int {
    kReverseNone = 0,      // the operation is symmetric
    kReverseExchange = 1,  // exchange them back on the target
    kReverseCompare = 2,   // mirror the comparison
};

class TargetExpressionHandling : public IMDExpressionHandling {
public:
    using IMDExpressionHandling::IMDExpressionHandling;

    void add() override;
    void subtract() override;
    void multiply() override;
    void divide() override;
    void modulo() override;
    void shiftLeft() override;
    void shiftRight() override;
    void equal() override;
    void notEqual() override;
    void less() override;
    void lessEqual() override;
    void greater() override;
    void greaterEqual() override;
    void bitOr() override;
    void bitXor() override;
    void bitAnd() override;

protected:
    void prepareOperands(int leftKind, int rightKind, int reverseMode);
    void loadOperand(object& op, int kind);
    void exchangeForReverse();
    void callRuntimeRoutine(const char* name);

private:
    // The common start of a slot: true when target code is to be emitted.
    bool needsCode();
    void charBecomesInt();
    bool addSmallConstant();
    bool subtractSmallConstant();
    bool incrementBy(int32_t n);
    void emitIncDec(int32_t n, bool inA);
    bool multiplyByConstant();
    bool divideByPowerOfTwo();
    // A 32-bit or float operation through its routine; adjust: the caller
    // removes the stacked float operand.
    void longOperation(int reverseMode, const char* routine, bool adjust);
    void wordComparison(int slot);
    void wideComparison(int slot);
    void finishComparison();
    bool resultStaysInFlags() const;
};

// True when value is 2 shifted left by 0 to 31.
bool isPowerOfTwo(uint32_t value);
