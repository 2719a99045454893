// Statement labels, goto and return. A label is recognised by reading
// "name :" and putting the whole input back when that fails; every return of
// a function after the first jumps to the one epilog the first emitted.
#include "compcore/base/holding.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/function_frames.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/control_statements.h"
#include "compcore/frontend/declare_list.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/function_definition.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/operand_checks.h"
#include "compcore/frontend/statement_marks.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/statements.h"
#include "compcore/frontend/two_pass_compile.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/line_sources.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compiler_options.h"
#include "compcore/tables/tag_tables.h"

#include <memory>
#include <string>

namespace {

constexpr unsigned kNoLabelNameText = 484;
constexpr unsigned kStructNotReturnedText = 485;
constexpr unsigned kInsideEverytimeText = 2043;
constexpr unsigned kVariadicStructText = 2046;
constexpr unsigned kReturnMismatchText = 808;
constexpr unsigned kInterruptValueText = 3005;
constexpr unsigned kVoidValueText = 3006;
constexpr unsigned kMissingValueText = 3007;
constexpr int16_t kTypeVoidCode = 12;
constexpr int16_t kFirstTagType = 16;
constexpr uint8_t kJumpOpcode = 0xC3;
constexpr uint32_t kGotoFixupFlags = kFixupLocal | kFixupCaptureOpcode;

bool returnsVoid()
{
    return gFunctionReturnType == kTypeVoidCode && firstLevel(gFunctionReturnModifier) == kLevelPlain;
}

bool isInterruptFunction()
{
    return (gFunctionFlags[1] & 0x07) != 0;
}

// The label's address: on the "rst 0x28" of a mark just before it, so that
// a jump to the label passes through the mark.
ADDR24 labelAddress()
{
    const ADDR24 here = currentCodeAddress();
    if (addr24Value(gLastMarkRst) != 0 && addr24Value(gLastMarkRst) == addr24Value(addr24Along(here, -1)))
        return gLastMarkRst;
    return here;
}

// A statement label lives in the function's label scope only, never in its
// variable table: a label may share its name with a variable, a parameter, a
// function or an enumeration constant, each keeping its own meaning.
void defineStatementLabel(const char* name)
{
    const std::string key = statementLabelKey(name);
    if (referenceLabel(key.c_str(), gNullAddress, kFixupLocal | kFixupResolveOnly, 0, 0, nullptr).defined) {
        reportRedefinition(name);
        return;
    }
    defineLabel(key.c_str(), labelAddress(), kFixupLocal);
}

void emitEpilog()
{
    if (gEpilogEmitted) {
        emitJump(gEpilogAddress, kJumpOpcode);
        return;
    }
    gEpilogEmitted = gInFunctionBody;
    gEpilogAddress = currentCodeAddress();
    if (functionIsCofunction()) {
        emitCofunctionEpilog(functionIsSingleUser());
        emitStatementMarkAtCursor(0);
        return;
    }
    // The value returned in HL survives the frame's release.
    emitFunctionEpilog(true);
}

void returnValue()
{
    object value;
    compileCommaExpression(value, 1, 0, false);
    if (gWarningWords.prototypes &&
        classifyAssignmentTypes(gFunctionReturnType, static_cast<int16_t>(value.type), gFunctionReturnModifier,
                                value.modifier) != 0)
        warnNumberedTrivial(kReturnMismatchText);
    if (value.type >= kFirstTagType && firstLevel(value.modifier) == kLevelPlain) {
        if (!functionIsCofunction() && gFunctionReturnType < kFirstTagType)
            reportNumberedError(kStructNotReturnedText);
        if (gVariadicParameters)
            reportNumberedError(kVariadicStructText);
        object area;
        buildObject(area, kLocFrame, kFirstTagType, 0, nullptr, gStructReturnOffset, nullptr, 1, 0);
        const int16_t size = getTagSize(static_cast<int16_t>(value.type));
        if (value.errorStandIn) {
            // A value already said to be wrong (a structure chosen by "?:")
            // has nothing to copy.
        } else if (value.location == kLocStack) {
            // A call's result: copied from where it lies, then released.
            object source = stackSlot(static_cast<int16_t>(value.type), 0, 0);
            compileStructCopy(source, area, size);
            dropStructFromStack(value);
        } else {
            compileStructCopy(value, area, size);
        }
    } else {
        moveToPrimary(value);
        // A char result leaves the function with H = 0: callers widen it
        // from HL without clearing H themselves.
        convertOperand(value, gFunctionReturnType, firstLevel(gFunctionReturnModifier) != kLevelPlain,
                       kConversionExactChar);
        if (isInterruptFunction())
            warnNumberedTrivial(kInterruptValueText);
    }
    if (returnsVoid())
        warnNumberedTrivial(kVoidValueText);
}

}  // namespace

int compileLabelStatement()
{
    skipBlanks();
    gCurrentCodeCache->flush();
    char* const cursor = gSourceCursor;
    EmitCache* const cache = gCurrentCodeCache;
    const ADDR24 code = cache->current();

    char name[kIdentifierBufferSize] = {};
    std::unique_ptr<TwoPassCompile> saved;
    if (readIdentifier(name, 0)) {
        if (skipSpacesInLine() == 0) {
            // "name" ends the line: the ":" may stand on the next one, so the
            // input from the name on is kept to be given back.
            char* const after = gSourceCursor;
            gSourceCursor = cursor;
            saved = std::make_unique<TwoPassCompile>();
            gSourceCursor = after;
            skipBlanks();
        }
        if (*gSourceCursor == ':') {
            nextSourceChar();
            defineStatementLabel(name);
            return 1;
        }
    }
    if (saved)
        saved->resume();
    else
        gSourceCursor = cursor;
    if (addr24Value(cache->current()) != addr24Value(code))
        cache->setAddress(code);
    return 0;
}

void compileGotoStatement()
{
    if (gInEverytimeBlock)
        reportNumberedError(kInsideEverytimeText);
    char name[kIdentifierBufferSize] = {};
    if (!readIdentifier(name, 1)) {
        reportNumberedError(kNoLabelNameText);
        return;
    }
    const std::string key = statementLabelKey(name);
    const uint32_t flags = fixupFlagsForOpcode(kJumpOpcode) | kGotoFixupFlags;
    const ADDR24 operand =
        addr24Along(currentCodeAddress(), operandOffsetFromFlags(kJumpOpcode, static_cast<uint16_t>(flags)));
    const LabelReference label = referenceLabel(key.c_str(), operand, flags, 0, kJumpOpcode, nullptr);
    emitJump(label.defined ? label.address : gNullAddress, kJumpOpcode);
    expectSemicolon();
}

void compileReturnStatement(int16_t withValue)
{
    if (withValue && gInEverytimeBlock)
        reportNumberedError(kInsideEverytimeText);
    if (withValue && !atStatementEnd())
        returnValue();
    else if (withValue && !returnsVoid())
        warnNumberedTrivial(kMissingValueText);
    emitEpilog();
}
