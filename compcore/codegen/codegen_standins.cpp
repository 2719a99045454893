// STAND-INS of the code generator (see codegen_standins.h).
#include "compcore/codegen/codegen_standins.h"

#include "compcore/codegen/emit_cache_instances.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ADDR24 gProgramEntry = {};
uint8_t gProgramParameterBlock[96] = {};

int gFuncblkInitTableCalls = 0;

void emitFuncblkInitTable()
{
    ++gFuncblkInitTableCalls;
}

// --- Emission interface's neighbours: the watch scope.

uint8_t gWatchScopeOnly = 0;

// --- Function definitions and type conversions.
#include "compcore/codegen/operand.h"

std::vector<symbol*> gPendingRootStubs;


uint8_t gIxFrame = 0;
uint8_t gNoLongReturn = 0;
uint16_t gRegisterVariableArea = 0;
uint8_t gConditionIsComparison = 0;
int16_t gConditionLabelKey = 0;

// --- Operator code for the target and the void check.
#include "compcore/codegen/codegen_messages.h"

std::vector<TargetCodeRequest> gTargetCodeRequests;

void TargetExpressionHandling::record(const char* text)
{
    if (foldState != kFoldNeedsCode)
        return;
    const object& right = *rightOperand;
    gTargetCodeRequests.push_back(
        {text, static_cast<int32_t>(resultType), static_cast<uint8_t>(right.location == kLocConstant), right.value});
}

void TargetExpressionHandling::add() { IMDExpressionHandling::add(); record("+"); }
void TargetExpressionHandling::subtract() { IMDExpressionHandling::subtract(); record("-"); }
void TargetExpressionHandling::multiply() { IMDExpressionHandling::multiply(); record("*"); }
void TargetExpressionHandling::divide() { IMDExpressionHandling::divide(); record("/"); }
void TargetExpressionHandling::modulo() { IMDExpressionHandling::modulo(); record("%"); }
void TargetExpressionHandling::shiftLeft() { IMDExpressionHandling::shiftLeft(); record("<<"); }
void TargetExpressionHandling::shiftRight() { IMDExpressionHandling::shiftRight(); record(">>"); }
void TargetExpressionHandling::equal() { IMDExpressionHandling::equal(); record("=="); }
void TargetExpressionHandling::notEqual() { IMDExpressionHandling::notEqual(); record("!="); }
void TargetExpressionHandling::less() { IMDExpressionHandling::less(); record("<"); }
void TargetExpressionHandling::lessEqual() { IMDExpressionHandling::lessEqual(); record("<="); }
void TargetExpressionHandling::greater() { IMDExpressionHandling::greater(); record(">"); }
void TargetExpressionHandling::greaterEqual() { IMDExpressionHandling::greaterEqual(); record(">="); }
void TargetExpressionHandling::bitOr() { IMDExpressionHandling::bitOr(); record("|"); }
void TargetExpressionHandling::bitXor() { IMDExpressionHandling::bitXor(); record("^"); }
void TargetExpressionHandling::bitAnd() { IMDExpressionHandling::bitAnd(); record("&"); }

void checkNotVoid(const object& op)
{
    if (op.type == kTypeVoid && firstLevel(op.modifier) == kLevelPlain)
        reportCodegenError(kMsgVoidCondition);
}
