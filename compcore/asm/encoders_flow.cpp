// The control-flow encoders: jp, ljp and sjp, jr and djnz, call and lcall,
// ret. Jumps and calls with an address go out through the jump and call
// emitters, which choose the near, long or stub form; their operand's label
// reference captures the opcode that ends up in front of it.
#include "compcore/asm/encoder_families.h"

#include "compcore/asm/asm_encoding.h"
#include "compcore/asm/asm_expression.h"
#include "compcore/asm/encoder_support.h"
#include "compcore/driver/map_file.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/input/line_supplier.h"
#include "compcore/tables/cc_stab.h"

#include <cctype>
#include <string>

namespace {

constexpr uint8_t kJp = 0xC3;
constexpr uint8_t kJpCondition = 0xC2;     // + cc*8
constexpr uint8_t kLjp = 0xC7;
constexpr uint8_t kJpHl = 0xE9;            // jp (hl); ix, iy with their prefix
constexpr uint8_t kJrCondition = 0x20;     // + cc*8
constexpr uint8_t kCall = 0xCD;
constexpr uint8_t kCallCondition = 0xC4;   // + cc*8, the Z180 only
constexpr uint8_t kLcall = 0xCF;
constexpr uint8_t kRet = 0xC9;
constexpr uint8_t kRetCondition = 0xC0;    // + cc*8
// jr takes nz, z, nc and c only.
constexpr int kHighestJrCondition = 3;

constexpr const char* kLcallDestinationText =
    "Must specify destination as logical or physical address using root or xmem keyword.";

// A condition leads when a condition name is followed by ',' (a label may
// carry a condition's name).
bool conditionLeads()
{
    return isConditionName() && commaFollows();
}

// The condition and its ','; -1 after a reported error.
int readLeadingCondition()
{
    const int code = parseCondition();
    if (code < 0 || !expectComma()) {
        skipInstruction();
        return -1;
    }
    return code;
}

// The address of a jump's or call's operand: the byte after its opcode.
uint32_t operandAddress(Assemble& instruction)
{
    return addr24Value(addr24Along(instruction.here(), 1));
}

// The name a call operand starts with (for the map file), or empty.
std::string calledName()
{
    return gAsmLexer.kind == kAsmIdentifier ? gAsmLexer.text : std::string();
}

void recordCall(const std::string& name)
{
    if (!name.empty() && !gMeasureOnly)
        mapAddCall(name.c_str());
}

bool isWord(const char* word)
{
    if (gAsmLexer.kind != kAsmIdentifier)
        return false;
    const std::string& text = gAsmLexer.text;
    size_t i = 0;
    for (; i < text.size() && word[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i])
            return false;
    }
    return i == text.size() && word[i] == '\0';
}

// What the operand of an lcall holds up to the end of the instruction.
struct OperandShape {
    bool hasName = false;    // an identifier: a label
    bool hasComma = false;   // a ',' outside parentheses: page and offset
};

OperandShape scanOperand()
{
    OperandShape shape;
    AsmLookahead ahead;
    int depth = 0;
    while (gAsmLexer.kind != kAsmEndOfLine && gAsmLexer.kind != '$') {
        if (gAsmLexer.kind == kAsmIdentifier)
            shape.hasName = true;
        else if (gAsmLexer.kind == '(')
            ++depth;
        else if (gAsmLexer.kind == ')')
            --depth;
        else if (gAsmLexer.kind == ',' && depth == 0)
            shape.hasComma = true;
        nextAsmToken();
    }
    return shape;
}

void encodeLongCall(Assemble& instruction)
{
    const bool xmem = isWord("xmem");
    const bool root = isWord("root");
    if (xmem || root)
        nextAsmToken();
    const int column = gAsmLexer.column;
    const OperandShape shape = scanOperand();
    ADDR24 target = gNullAddress;
    std::string name;
    if (shape.hasComma && !xmem && !root) {
        // An explicit page, then the offset: a label there keeps the page.
        const auto page = static_cast<uint8_t>(evaluateAsmConstant());
        if (!expectComma())
            return skipInstruction();
        name = calledName();
        const uint32_t offset = evaluateAsmExpression(operandAddress(instruction), kFixupCapturedPage, kLcall,
                                                      true, page);
        target = makeAddr24(page, static_cast<uint16_t>(offset));
    } else {
        if (!shape.hasName && !xmem && !root) {
            reportAsmTextAt(kLcallDestinationText, column);
            return skipInstruction();
        }
        name = calledName();
        const uint32_t value =
            evaluateAsmExpression(operandAddress(instruction), kFixupCapturedPage, kLcall, false, 0);
        if (shape.hasName)
            target = toAddr24(value);
        else if (xmem)
            target = addr24FromPhysical(value);
        else
            target = makeAddr24(0, static_cast<uint16_t>(value));
    }
    recordCall(name);
    beginDirectEmission(instruction);
    emitCall(target, kLcall);
}

// The C function an assembly call names, or null.
const symbol* calledFunction(const std::string& name)
{
    const symbol* entry = name.empty() ? nullptr : findSymbolIn(gGlobalSymbols, name.c_str());
    return entry && firstLevel(entry->modifier) == kLevelFunction ? entry : nullptr;
}

// The kit's library modules read what follows their calls of run-time
// routines (inline data, the cofunction entry's jump): nothing may stand
// between such a call and the next instruction. A call that names a C
// function (the start-up header's "call main", a library's call of a C
// function) may reach it in xmem and then needs room for the lcall; so
// may any other call outside the library modules.
CallRoom callRoomInAssembly(const symbol* function)
{
    const bool libraryModule = gInputState == kInputBodies || gInputState == kInputInterleavedBodies;
    return libraryModule && !function ? CallRoom::None : CallRoom::ForLongCall;
}

}  // namespace

void encodeJp(Assemble& instruction)
{
    const bool longJump = instruction.token == kTokLjp;
    if (!longJump && gAsmLexer.kind == '(') {
        // jp (hl), (ix), (iy); any other parenthesis opens the target expression.
        int reg = -1;
        {
            AsmLookahead ahead;
            nextAsmToken();
            const int candidate = peekRegisterCode();
            if (candidate == kRegHl || candidate == kRegIx || candidate == kRegIy) {
                nextAsmToken();
                if (gAsmLexer.kind == ')') {
                    reg = candidate;
                    ahead.keep();
                }
            }
        }
        if (reg >= 0) {
            nextAsmToken();
            putIndexPrefix(instruction, reg);
            instruction.put(kJpHl);
            return;
        }
    }
    uint8_t opcode = longJump ? kLjp : kJp;
    if (!longJump && conditionLeads()) {
        const int condition = readLeadingCondition();
        if (condition < 0)
            return;
        opcode = static_cast<uint8_t>(kJpCondition + condition * 8);
    }
    const uint16_t flags = longJump ? kFixupCapturedPage : kFixupCaptured;
    const ADDR24 target = toAddr24(evaluateAsmExpression(operandAddress(instruction), flags, opcode, false, 0));
    beginDirectEmission(instruction);
    emitJump(target, opcode);
}

void encodeJr(Assemble& instruction)
{
    uint8_t opcode = instruction.entry->opcode1;   // jr 18, djnz 10
    if (instruction.token == kTokJr && conditionLeads()) {
        const int column = gAsmLexer.column;
        const int condition = readLeadingCondition();
        if (condition < 0)
            return;
        if (condition > kHighestJrCondition)
            return refuseInstruction(kMsgNotACondition, column);
        opcode = static_cast<uint8_t>(kJrCondition + condition * 8);
    }
    const ADDR24 site = instruction.here();
    instruction.put(opcode);
    const int column = gAsmLexer.column;
    const uint32_t target = evaluateAsmExpression16(addr24Value(instruction.here()), kFixupRelative8, 0);
    // A target not known yet gets its displacement from the label's fixup;
    // a measured block only counts bytes.
    if (gMeasureOnly || asmExpressionHadUndefinedLabel()) {
        instruction.put(0);
        return;
    }
    const std::optional<int8_t> displacement = relativeDisplacement(site.offset, static_cast<uint16_t>(target));
    if (!displacement)
        reportAsmErrorAt(kMsgRelativeRange, column);
    instruction.put(static_cast<uint8_t>(displacement.value_or(0)));
}

void encodeCall(Assemble& instruction)
{
    if (instruction.token == kTokLcall)
        return encodeLongCall(instruction);
    uint8_t opcode = kCall;
    if (conditionLeads()) {
        const int column = gAsmLexer.column;
        if (onMakerCpu())
            return refuseInstruction(kMsgNotACondition, column);
        const int condition = readLeadingCondition();
        if (condition < 0)
            return;
        opcode = static_cast<uint8_t>(kCallCondition + condition * 8);
    }
    const std::string name = calledName();
    const symbol* const function = calledFunction(name);
    const ADDR24 target =
        toAddr24(evaluateAsmExpression(operandAddress(instruction), kFixupCaptured, opcode, false, 0));
    recordCall(name);
    beginDirectEmission(instruction);
    emitCall(target, opcode, function, callRoomInAssembly(function));
}

void encodeRet(Assemble& instruction)
{
    const int column = gAsmLexer.column;
    uint8_t opcode = kRet;
    // A word that is no condition of this CPU is left for the line (774, 408).
    if (isConditionName())
        opcode = static_cast<uint8_t>(kRetCondition + parseCondition() * 8);
    instruction.put(opcode);
    if (addr24InXmemWindow(instruction.address) && !gInGeneratedLine)
        reportAsmWarningAt(1, column, kMsgRetInXmem, nullptr);
}
