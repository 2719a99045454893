// The numbered messages of the operand record and the moves, and the one
// helper that reports them at the source cursor.
#pragma once

#include <cstdint>

enum CodegenMessage : uint32_t {
    kMsgInvalidOperands = 401,        // incompatible operands (also a store through a stacked I/O address)
    kMsgStructureValue = 402,
    kMsgArrayAddress = 403,
    kMsgArrayAddressMode = 619,
    kMsgUnknownDimension = 450,
    kMsgPopNotStacked = 602,
    kMsgPushNotInRegister = 603,
    kMsgImmediateType = 623,
    kMsgNotReachable = 627,
    kMsgZ180FrameWithoutIx = 629,     // a frame operand on the Z180 in a function without an IX frame
    kMsgConstantAddress = 628,
    kMsgInvalidLocation = 630,
    kMsgConstantNotAddress = 635,
    kMsgNoPrimaryRegister = 637,
    kMsgNoStackText = 639,
    kMsgNoTemplateColumn = 641,
    kMsgNoLoadTemplate = 642,
    kMsgNoStoreTemplate = 643,
    kMsgNoStoreImmediate = 644,
    kMsgUnknownTemplateOperation = 647,
    kMsgCharMoveKind = 648,
    kMsgIntMoveKind = 649,
    kMsgLoadType = 650,
    kMsgStoreType = 651,
    kMsgStoreLocation = 652,
    kMsgStoreCharType = 653,
    kMsgAssignmentSize = 654,
    kMsgZeroStep = 2001,
    kMsgVoidCondition = 399,          // also the operator checks' void operand
    kMsgConversionType = 404,
    kMsgBitNumber = 487,
    kMsgConditionCode = 621,
    kMsgSwapSize = 638,
    kMsgFrameEntry = 655,
    kMsgFrameExit = 656,
    kMsgInterruptPriority = 794,
    kMsgConditionalCallCpu = 2056,
    kMsgCopyFromIo = 2057,
    kMsgDivisionByZero = 400,
    kMsgFoldType = 620,
    kMsgUnknownOperator = 632,
    kMsgZeroElement = 2024,
    kMsgFunctionPointerArithmetic = 2104,
    kMsgPointerAsInteger = 2107,
};

// Reports the numbered text as an error at the cursor (which also sets
// gErrorSeen, so the rest of the expression emits nothing).
void reportCodegenError(CodegenMessage number);
