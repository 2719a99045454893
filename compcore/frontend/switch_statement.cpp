// The switch statement and its case and default labels. The body is compiled
// between a jump to the dispatch and a jump past it; the dispatch hands the
// value in HL to "_switch" with the table of the recorded cases.
#include "compcore/frontend/switch_statement.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/origins.h"
#include "compcore/frontend/control_statements.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/loop_contexts.h"
#include "compcore/frontend/statement_marks.h"
#include "compcore/frontend/statement_syntax.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/statements.h"
#include "compcore/input/line_sources.h"
#include "compcore/tables/compiler_options.h"

#include <algorithm>
#include <memory>
#include <vector>

CaseEntry* gCaseTable = nullptr;
int gCaseTableUsed = 0;
CaseEntry* gSwitchCases = nullptr;
int16_t gSwitchCaseCount = 0;
ADDR24 gSwitchDefault = makeAddr24(0xFF, 0xFFFF);

namespace {

// The type of the innermost switch's value: int, or long or unsigned long
// for a value that keeps its 32 bits.
int32_t gSwitchType = kTypeInt;

constexpr unsigned kCaseOutsideText = 482;
constexpr unsigned kCaseTooWideText = 483;
constexpr unsigned kTooManyCasesText = 608;
constexpr unsigned kCaseTwiceText = 2101;
constexpr unsigned kDefaultTwiceText = 2129;
constexpr uint8_t kJumpOpcode = 0xC3;
constexpr uint8_t kJumpNotZeroOpcode = 0xC2;
constexpr int32_t kRootConstantsThreshold = 4096;
constexpr uint16_t kNoSwitch = 0xFFFF;

std::unique_ptr<CaseEntry[]> gCaseTableStore;

// The enclosing switch's state, given back on every path out.
class SwitchStateOwner {
public:
    SwitchStateOwner()
        : cases_(gSwitchCases), count_(gSwitchCaseCount), defaultAddress_(gSwitchDefault), used_(gCaseTableUsed),
          type_(gSwitchType)
    {
        gSwitchCases = gCaseTable + gCaseTableUsed;
        gSwitchCaseCount = 0;
        gSwitchDefault = gNullAddress;
    }
    ~SwitchStateOwner()
    {
        gCaseTableUsed = used_;
        gSwitchCases = cases_;
        gSwitchCaseCount = count_;
        gSwitchDefault = defaultAddress_;
        gSwitchType = type_;
    }
    SwitchStateOwner(const SwitchStateOwner&) = delete;
    SwitchStateOwner& operator=(const SwitchStateOwner&) = delete;

private:
    CaseEntry* cases_;
    int16_t count_;
    ADDR24 defaultAddress_;
    int used_;
    int32_t type_;
};

// The root constants take the table of xmem code on the maker's CPU with
// separate I&D when the xmem origin is the last of its chain and nearly
// full, and the root constants have room for it.
EmitCache* caseTableCache(int count)
{
    EmitCache* const xmem = gCacheSelection.xmemCode;
    EmitCache* const constants = gCacheSelection.rootConstants;
    if (gCurrentCodeCache != xmem)
        return constants;
    const bool lastNearlyFull = xmem->isBound() && !followingOrigin(xmem->origin()) &&
                                xmem->bytesLeft() <= kRootConstantsThreshold;
    if (gTargetCpuFlag == 1 && gSeparateInstData && lastNearlyFull && constants->bytesLeft() >= 5 * count)
        return constants;
    return xmem;
}

bool isWideSwitch()
{
    return gSwitchType == kTypeLong || gSwitchType == kTypeUnsignedLong;
}

void emitDispatch(EmitCache* cache, const std::vector<const CaseEntry*>& entries)
{
    std::vector<SwitchCase> cases;
    cases.reserve(entries.size());
    for (const CaseEntry* entry : entries)
        cases.push_back({static_cast<uint16_t>(entry->value), entry->address.offset, entry->address.page});
    emitSwitchTable(cache, cases.data(), static_cast<int>(cases.size()));
}

std::vector<const CaseEntry*> allCases()
{
    std::vector<const CaseEntry*> entries;
    for (int i = 0; i < gSwitchCaseCount; ++i)
        entries.push_back(&gSwitchCases[i]);
    return entries;
}

// The dispatch of a long value (high word in BC, low word in DE): the high
// word selects the cases whose constants share it, and "_switch" looks for
// the low word among those alone. A value whose high word no case has
// matches none.
void emitWideDispatch(EmitCache* cache)
{
    emitExDeHl();
    std::vector<uint16_t> highWords;
    for (int i = 0; i < gSwitchCaseCount; ++i) {
        const uint16_t high = static_cast<uint16_t>(static_cast<uint32_t>(gSwitchCases[i].wideValue) >> 16);
        if (std::find(highWords.begin(), highWords.end(), high) == highWords.end())
            highWords.push_back(high);
    }
    std::vector<JumpFixup> toEnd;
    for (const uint16_t high : highWords) {
        std::vector<const CaseEntry*> entries;
        for (int i = 0; i < gSwitchCaseCount; ++i)
            if (static_cast<uint16_t>(static_cast<uint32_t>(gSwitchCases[i].wideValue) >> 16) == high)
                entries.push_back(&gSwitchCases[i]);
        emitAsmLine("ld a, c");
        emitAsmLine("cp %d", high & 0xFF);
        const JumpFixup lowDiffers = emitJump(gNullAddress, kJumpNotZeroOpcode);
        emitAsmLine("ld a, b");
        emitAsmLine("cp %d", high >> 8);
        const JumpFixup highDiffers = emitJump(gNullAddress, kJumpNotZeroOpcode);
        emitDispatch(cache, entries);
        toEnd.push_back(emitJump(gNullAddress, kJumpOpcode));
        patchJumpFixup(lowDiffers, currentCodeAddress());
        patchJumpFixup(highDiffers, currentCodeAddress());
    }
    for (const JumpFixup& jump : toEnd)
        patchJumpFixup(jump, currentCodeAddress());
}

// The case constant converted to the switch value's type.
int32_t convertedCaseValue(int32_t value, int16_t type)
{
    object constant;
    buildObject(constant, kLocConstant, type, 0, nullptr, value, nullptr, 0, 0);
    convertOperand(constant, gSwitchType, false, 0);
    return constant.value;
}

bool switchOpen()
{
    return gSwitchDefault.offset != kNoSwitch;
}

}  // namespace

void allocStatementCompilerRecords()
{
    if (!gCaseTableStore)
        gCaseTableStore = std::make_unique<CaseEntry[]>(kCaseTableSize);
    gCaseTable = gCaseTableStore.get();
    resetSwitchState();
}

void resetSwitchState()
{
    gCaseTableUsed = 0;
    gSwitchCases = gCaseTable;
    gSwitchCaseCount = 0;
    gSwitchDefault = makeAddr24(0xFF, kNoSwitch);
    gSwitchType = kTypeInt;
}

void compileSwitchStatement()
{
    const SwitchStateOwner enclosing;
    const int breakMark = gBreakJumps.top();
    const LoopScope scope(0, 1);

    expectCharacter('(');
    object value;
    compileCommaExpression(value, 1, 0, false);
    moveToPrimary(value);
    // A long value keeps its 32 bits; every other one is compared as an int.
    gSwitchType = value.type == kTypeLong || value.type == kTypeUnsignedLong ? value.type : kTypeInt;
    if (firstLevel(value.modifier) != kLevelPlain)
        gSwitchType = kTypeInt;
    if (gSwitchType == kTypeInt)
        convertOperand(value, kTypeInt, false, 0);
    expectCharacter(')');

    const JumpFixup toDispatch = emitJump(gNullAddress, kJumpOpcode);
    compileStatement();
    const JumpFixup toEnd = emitJump(gNullAddress, kJumpOpcode);

    EmitCache* const cache = caseTableCache(gSwitchCaseCount);
    patchJumpFixup(toDispatch, currentCodeAddress());
    if (isWideSwitch())
        emitWideDispatch(cache);
    else
        emitDispatch(cache, allCases());
    if (gSwitchDefault.offset != 0)
        emitJump(gSwitchDefault, kJumpOpcode);

    gStatementEnd = kStatementNormal;
    patchJumpFixup(toEnd, currentCodeAddress());
    gBreakJumps.patchDownTo(breakMark, currentCodeAddress());
}

void compileCaseLabel()
{
    if (!switchOpen()) {
        reportNumberedError(kCaseOutsideText);
        evalConstantValue();
        expectCharacter(':');
        return;
    }
    // Only entries that are written count, so the dispatch never reads a
    // stale entry or one past the table.
    const bool full = gSwitchCaseCount >= gSwitchCaseLimit || gCaseTableUsed >= kCaseTableSize;
    if (full)
        reportNumberedError(kTooManyCasesText);
    const int32_t value = evalConstantValue();
    const int16_t type = gConstantType;
    // Against a long value two constants are the same case when they are
    // the same long (-1 and 65535u are not).
    const int32_t wideValue = isWideSwitch() ? convertedCaseValue(value, type) : 0;
    bool repeated = false;
    for (int i = 0; i < gSwitchCaseCount && !full; ++i) {
        const CaseEntry& entry = gSwitchCases[i];
        repeated = repeated || (isWideSwitch() ? entry.wideValue == wideValue
                                               : entry.value == static_cast<int16_t>(value));
    }
    if (repeated)
        reportNumberedError(kCaseTwiceText);
    if (!full && !repeated) {
        gCaseTable[gCaseTableUsed++] = {static_cast<int16_t>(value), currentCodeAddress(), wideValue};
        ++gSwitchCaseCount;
        // A long value takes long constants; no value takes a float one.
        const bool wideConstant = type == kTypeLong || type == kTypeUnsignedLong;
        if (type >= kTypeLong && !(wideConstant && isWideSwitch()))
            reportNumberedError(kCaseTooWideText);
    }
    expectCharacter(':');
}

void compileDefaultLabel()
{
    expectCharacter(':');
    if (addr24Value(gSwitchDefault) == addr24Value(gNullAddress))
        gSwitchDefault = currentCodeAddress();
    else
        reportNumberedError(kDefaultTwiceText);
}
