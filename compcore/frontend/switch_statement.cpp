// The switch statement and its case and default labels. The body is compiled
// between a jump to the dispatch and a jump past it; the dispatch hands the
// value in HL to "_switch" with the table of the recorded cases.
#include "compcore/frontend/switch_statement.h"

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
#include "compcore/frontend/frontend_standins.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/loop_contexts.h"
#include "compcore/frontend/statement_marks.h"
#include "compcore/frontend/statement_syntax.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/statements.h"
#include "compcore/input/cc_in_standins.h"
#include "compcore/input/line_sources.h"
#include "compcore/tables/compiler_options.h"

#include <memory>
#include <vector>

CaseEntry* gCaseTable = nullptr;
int gCaseTableUsed = 0;
CaseEntry* gSwitchCases = nullptr;
int16_t gSwitchCaseCount = 0;
ADDR24 gSwitchDefault = makeAddr24(0xFF, 0xFFFF);

namespace {

constexpr unsigned kCaseOutsideText = 482;
constexpr unsigned kCaseTooWideText = 483;
constexpr unsigned kTooManyCasesText = 608;
constexpr unsigned kCaseTwiceText = 2101;
constexpr unsigned kDefaultTwiceText = 2129;
constexpr uint8_t kJumpOpcode = 0xC3;
constexpr int32_t kRootConstantsThreshold = 4096;
constexpr uint16_t kNoSwitch = 0xFFFF;

std::unique_ptr<CaseEntry[]> gCaseTableStore;

// The enclosing switch's state, given back on every path out.
class SwitchStateOwner {
public:
    SwitchStateOwner()
        : cases_(gSwitchCases), count_(gSwitchCaseCount), defaultAddress_(gSwitchDefault), used_(gCaseTableUsed)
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
    }
    SwitchStateOwner(const SwitchStateOwner&) = delete;
    SwitchStateOwner& operator=(const SwitchStateOwner&) = delete;

private:
    CaseEntry* cases_;
    int16_t count_;
    ADDR24 defaultAddress_;
    int used_;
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

void emitDispatch(EmitCache* cache)
{
    std::vector<SwitchCase> cases;
    cases.reserve(static_cast<size_t>(gSwitchCaseCount));
    for (int i = 0; i < gSwitchCaseCount; ++i) {
        const CaseEntry& entry = gSwitchCases[i];
        cases.push_back({static_cast<uint16_t>(entry.value), entry.address.offset, entry.address.page});
    }
    emitSwitchTable(cache, cases.data(), static_cast<int>(cases.size()));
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
    convertOperand(value, kTypeInt, false, 0);
    expectCharacter(')');

    const JumpFixup toDispatch = emitJump(gNullAddress, kJumpOpcode);
    compileStatement();
    const JumpFixup toEnd = emitJump(gNullAddress, kJumpOpcode);

    EmitCache* const cache = caseTableCache(gSwitchCaseCount);
    patchJumpFixup(toDispatch, currentCodeAddress());
    emitDispatch(cache);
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
    bool repeated = false;
    for (int i = 0; i < gSwitchCaseCount && !full; ++i)
        repeated = repeated || gSwitchCases[i].value == static_cast<int16_t>(value);
    if (repeated)
        reportNumberedError(kCaseTwiceText);
    if (!full && !repeated) {
        gCaseTable[gCaseTableUsed++] = {static_cast<int16_t>(value), currentCodeAddress()};
        ++gSwitchCaseCount;
        if (type >= kTypeLong)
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
