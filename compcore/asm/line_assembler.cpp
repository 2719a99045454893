/*
 * Turns one line of assembly text into bytes at the current code address. assembleLine starts the
 * lexer and passes the line to assembleOne, which defines a leading label or equate and then runs
 * an encoder for each mnemonic, collecting bytes in a vector. A lone prefix byte makes
 * checkPrefixes re-enter assembleOne for the rest of the line, with gAltdDepth and gIoPrefixDepth
 * counting the levels. The collected bytes go out only if the error count has not risen, so
 * encoders must report a problem rather than just return. The lexer token in gAsmLexer is shared
 * by all these steps, and each leaves it on the first token it did not use.
 */
#include "compcore/asm/line_assembler.h"

#include "compcore/asm/asm_encoders.h"
#include "compcore/asm/asm_expression.h"
#include "compcore/asm/asm_frontend.h"
#include "compcore/asm/asm_lexer.h"
#include "compcore/asm/asm_names.h"
#include "compcore/asm/asm_prefix_state.h"
#include "compcore/asm/generated_lines.h"
#include "compcore/driver/map_file.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/diag/cc_er.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/breakpoints.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

uint8_t gHlGuardPending = 0;
uint8_t gHlGuardArmed = 0;
uint8_t gAsmDebug = 0;
// The global label defined last, whose map entry is still open; empty while there is none.
std::string gMapCurrentFunction;

namespace {

constexpr unsigned kPrefixNesting = 540;
constexpr unsigned kAltdNotPermitted = 541;
constexpr unsigned kIoPrefixNotPermitted = 542;
constexpr unsigned kTextAfterInstruction = 408;
constexpr unsigned kNotAMnemonic = 759;
constexpr unsigned kNoSuchInstruction = 774;
constexpr unsigned kValueOutOfRange = 765;
constexpr unsigned kLabelConflict = 3035;
constexpr char kAlignmentText[] = "Alignment value must be positive.";

constexpr uint8_t kAltdPrefix = 0x76;
constexpr uint8_t kIoiPrefix = 0xD3;
constexpr uint8_t kIoePrefix = 0xDB;
constexpr uint8_t kDebugRestart = 0xEF;   // rst 28h, the debug kernel's single step
constexpr int16_t kBackquote = 0x60;

// Whether a data item's 24-bit value, read as the signed number it was
// written as, fits a byte (-128..255) or a word (-32768..65535).
bool fitsDataItem(uint32_t value, bool word)
{
    // Bit 23 is the sign of the 24-bit value. 0xFFFF80 becomes -128 and fits a byte, while
    // 0xFFFF7F becomes -129 and does not.
    value &= 0xFFFFFF;
    const int32_t item =
        (value & 0x800000) ? static_cast<int32_t>(value) - 0x1000000 : static_cast<int32_t>(value);
    return word ? item >= -32768 && item <= 65535 : item >= -128 && item <= 255;
}

// Fixup flags of the data directives: one byte, and one little-endian word.
constexpr uint16_t kByteItemFlags = 0x20;
constexpr uint16_t kWordItemFlags = 0;

// Label scopes of the fixup tables.
constexpr uint32_t kLocalLabelScope = 1;
constexpr uint32_t kGlobalLabelScope = 2;

// Symbol shapes of assembler labels.
constexpr uint32_t kGlobalLabelModifier = 3;
constexpr int16_t kGlobalLabelType = 2;
constexpr uint16_t kGlobalLabelKind = 1;
constexpr uint32_t kLocalLabelModifier = 2;
constexpr int16_t kLocalLabelType = 11;
constexpr uint16_t kLocalLabelKind = 11;

// Opcodes that read or write memory through (hl) besides 70-77 and the
// 0x46 pattern.
constexpr uint8_t kHlAccessOpcodes[] = {0x8E, 0x86, 0xA6, 0xBE, 0xB6, 0x9E, 0x96, 0xAE, 0x35, 0x34};

// gTargetCpuFlag: 1 the maker's CPU, 0 the Z180.
constexpr int kMakerCpuFlag = 1;

bool isMakerCpu()
{
    return gTargetCpuFlag == kMakerCpuFlag;
}

bool atInstructionEnd()
{
    return gAsmLexer.kind == kAsmEndOfLine || gAsmLexer.kind == '$';
}

// Looks an identifier token up as a mnemonic; the token becomes the
// mnemonic's token code (a token already looked up answers its entry again).
// nullptr when it is none.
const MnemonicEntry* gCurrentMnemonic = nullptr;

const MnemonicEntry* takeMnemonic()
{
    // assembleOne asks about the same token twice, first to rule out a label and then in its
    // instruction loop. By the second call the kind is a mnemonic code and no longer
    // kAsmIdentifier, so the remembered entry has to answer.
    if (gAsmLexer.kind >= kTokFixed1 && gCurrentMnemonic && gAsmLexer.kind == gCurrentMnemonic->token)
        return gCurrentMnemonic;
    if (gAsmLexer.kind != kAsmIdentifier)
        return nullptr;
    gCurrentMnemonic = lookupMnemonic(gAsmLexer.text);
    if (gCurrentMnemonic)
        gAsmLexer.kind = gCurrentMnemonic->token;
    return gCurrentMnemonic;
}

// The mnemonic of the innermost instruction assembled last (the nested
// instruction under a prefix).
const MnemonicEntry* gLastEntry = nullptr;

// Counts one level of a prefix for the lifetime of the object.
class DepthStep {
public:
    explicit DepthStep(int& depth) : depth_(depth) { ++depth_; }
    // Runs on every way out of the scope, an exception included, so a level cannot leak into the
    // next line.
    ~DepthStep() { --depth_; }
    DepthStep(const DepthStep&) = delete;
    DepthStep& operator=(const DepthStep&) = delete;

private:
    int& depth_;
};

bool entryAllowsAltd(const MnemonicEntry* entry)
{
    return entry && (entry->flags & kMnemonicAltdMask) != 0;
}

// The instruction was a lone prefix: the rest of the line is its nested
// instruction, assembled into the following bytes.
void assemblePrefixed(Assemble& instruction, uint8_t prefix)
{
    const bool altd = prefix == kAltdPrefix;
    const ADDR24 next = instruction.here();
    {
        // The nested call appends to the same vector as the prefix and reads to the end of the
        // instruction text, so the outer loop normally finds nothing left to assemble.
        DepthStep step(altd ? gAltdDepth : gIoPrefixDepth);
        assembleOne(next, *instruction.bytes, *instruction.emittedDirectly);
    }
    if (altd) {
        // The step has ended by now, so a depth of 0 means this is the outermost ALTD prefix.
        // gLastEntry is then the instruction under it, since the nested call has replaced the
        // prefix's own entry.
        if (gAltdDepth == 0 && !gAltdPermitted && !entryAllowsAltd(gLastEntry))
            reportAsmError(kAltdNotPermitted);
        return;
    }
    // Only a request: assembleLine arms the guard after its own emit loop, so it applies to an
    // opcode checked after this line.
    gHlGuardPending = 1;
    if (gIoPrefixDepth == 0 && !gIoPrefixPermitted)
        reportAsmError(kIoPrefixNotPermitted);
}

void checkPrefixes(Assemble& instruction)
{
    const size_t count = instruction.count();
    const uint8_t* bytes = instruction.bytes->data() + instruction.start;
    if (count == 1) {
        if (bytes[0] == kAltdPrefix || bytes[0] == kIoiPrefix || bytes[0] == kIoePrefix)
            assemblePrefixed(instruction, bytes[0]);
        return;
    }
    if (count < 2)
        return;
    // Counts the ALTD bytes at the front of the instruction. If every byte is 0x76, find_if
    // answers the end and marks equals count.
    const int marks = static_cast<int>(std::find_if(bytes, bytes + count, [](uint8_t b) { return b != kAltdPrefix; }) - bytes);
    if (marks >= 1 && !entryAllowsAltd(instruction.entry))
        reportAsmError(kAltdNotPermitted);
    if (gIoPrefixDepth > 0 && !gIoPrefixPermitted)
        reportAsmError(kIoPrefixNotPermitted);
    // A backquote's depth step is already over here, so its byte counts through marks and not
    // through gAltdDepth. A backquoted instruction under one I/O prefix gives 0 + 1 + 1 = 2 and is
    // refused.
    if (gAltdDepth + marks + gIoPrefixDepth >= 2)
        reportAsmError(kPrefixNesting);
}

// "db": strings put their characters, expressions their low byte, each
// patched at its own byte.
void assembleBytes(Assemble& instruction)
{
    // Data may hold any byte value. With checking left on, a single item of 0x76 would be taken
    // for a lone ALTD prefix.
    gPrefixChecking = false;
    for (;;) {
        if (gAsmLexer.kind == kAsmString) {
            for (char c : gAsmLexer.text)
                instruction.put(static_cast<uint8_t>(c));
            nextAsmToken();
        } else {
            const int column = gAsmLexer.column;
            const uint32_t value =
                evaluateAsmExpression16(addr24Value(instruction.here()), kByteItemFlags, 0);
            // Only a purely numeric item is range checked here. "db -1" passes and puts 0xFF; "db
            // 256" is an error, and the byte still put below is held back by assembleLine.
            if (asmExpressionWasNumeric() && !fitsDataItem(value, false))
                reportAsmErrorAt(kValueOutOfRange, column);
            instruction.put(static_cast<uint8_t>(value));
        }
        if (gAsmLexer.kind != ',')
            return;
        nextAsmToken();
    }
}

// "dw": 16-bit items, little-endian.
void assembleWords(Assemble& instruction)
{
    gPrefixChecking = false;
    for (;;) {
        const int column = gAsmLexer.column;
        const uint32_t value = evaluateAsmExpression16(addr24Value(instruction.here()), kWordItemFlags, 0);
        if (asmExpressionWasNumeric() && !fitsDataItem(value, true))
            reportAsmErrorAt(kValueOutOfRange, column);
        // 0x1234 goes out as 0x34, 0x12.
        instruction.put(static_cast<uint8_t>(value));
        instruction.put(static_cast<uint8_t>(value >> 8));
        if (gAsmLexer.kind != ',')
            return;
        nextAsmToken();
    }
}

// The padding goes out as generated "nop" lines, which assemble with their
// own lexer state; the directive's line is read on afterwards.
void padWithNops(uint32_t count)
{
    const AsmLexerState saved = gAsmLexer;
    const uint8_t debug = gAsmDebug;
    for (uint32_t i = 0; i < count; ++i)
        emitAsmLine("nop");
    gAsmLexer = saved;
    gAsmDebug = debug;
}

// The word must be given in lower case, because only the token's characters are folded. Equal
// lengths are checked first, so the loop cannot run past the token's text.
bool isWord(const char* word)
{
    if (gAsmLexer.kind != kAsmIdentifier || gAsmLexer.text.size() != std::strlen(word))
        return false;
    for (size_t i = 0; word[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(gAsmLexer.text[i])) != word[i])
            return false;
    return true;
}

// "align even", "align odd", "align n".
void assembleAlign()
{
    const uint32_t address = gCurrentCodeCache ? addr24Value(gCurrentCodeCache->current()) & 0xFFFFFF : 0;
    if (isWord("even") || isWord("odd")) {
        const bool wantOdd = isWord("odd");
        nextAsmToken();
        if (((address & 1) != 0) != wantOdd)
            padWithNops(1);
        return;
    }
    const int column = gAsmLexer.column;
    // The 16-bit cast makes 0x8000 to 0xFFFF negative, so the test below refuses them along with
    // 0; the largest alignment is 32767.
    const int32_t n = static_cast<int16_t>(evaluateAsmConstant() & 0xFFFF);
    if (n < 1) {
        if (gDiagnosticsEnabled)
            reportError(currentSourceLine(), column + 1, "%s", kAlignmentText);
        return;
    }
    // At address 0x1003, "align 16" leaves a remainder of 3 and pads with 13 nops, up to 0x1010.
    // An address already aligned gets none.
    const uint32_t remainder = address % static_cast<uint32_t>(n);
    if (remainder != 0)
        padWithNops(static_cast<uint32_t>(n) - remainder);
}

// Locals are searched first, so a local label hides a global one of the same name.
symbol* findLabelSymbol(const char* name)
{
    if (symbol* entry = lookupSymbol(name, 0, gLocalSymbols))
        return entry;
    return lookupSymbol(name, 0, gGlobalSymbols);
}

}  // namespace

bool hlGuardCheck(uint8_t opcode)
{
    if (!gHlGuardArmed)
        return false;
    // The guard lasts for one opcode: it is disarmed whether or not that opcode touches memory
    // through (hl).
    gHlGuardArmed = 0;
    if (std::find(std::begin(kHlAccessOpcodes), std::end(kHlAccessOpcodes), opcode) != std::end(kHlAccessOpcodes))
        return true;
    // 0x70 to 0x77 store through (hl). The mask 0xC7 drops the three bits that choose the
    // destination register, so 0x46, 0x5E and 0x7E all match as loads from (hl).
    return (opcode >= 0x70 && opcode <= 0x77) || (opcode & 0xC7) == 0x46;
}

void recordAsmSpan()
{
    if (gMeasureOnly || gInGeneratedLine || !gCurrentCodeCache)
        return;
    markStatementSpan(QnString(getErrorFileName()), currentSourceLine(), currentSourceColumn(),
                      gCurrentCodeCache->current());
}

void runEncoder(Assemble& instruction)
{
    const AsmEncoder encoder = instruction.entry->encoder;
    const bool data = encoder == AsmEncoder::kDb || encoder == AsmEncoder::kDw;
    // The restart byte goes straight to the code cache, ahead of the bytes still waiting in the
    // vector, so the instruction's address moves on by one to match. Under a prefix the depth is
    // not 0 and no restart is emitted, which keeps it from splitting the prefix from its
    // instruction.
    if (gAsmDebug && !gInGeneratedLine && !data && gAltdDepth + gIoPrefixDepth == 0) {
        emitByte(kDebugRestart);
        instruction.address = addr24Along(instruction.address, 1);
    }
    switch (encoder) {
    case AsmEncoder::kDb: assembleBytes(instruction); break;
    case AsmEncoder::kDw: assembleWords(instruction); break;
    case AsmEncoder::kAlign: assembleAlign(); break;
    case AsmEncoder::kNone: reportAsmError(kNoSuchInstruction); break;
    default: encodeInstruction(instruction); break;
    }
}

bool assembleOne(ADDR24 address, std::vector<uint8_t>& bytes, bool& emittedDirectly)
{
    // A nested call shares the vector with its caller, so offsets and the final answer are
    // measured from here and not from 0.
    const size_t start = bytes.size();
    gAsmStructType = 0;
    gAsmLastSymbol = nullptr;
    if (gAltdDepth > 1 || gIoPrefixDepth > 1 || (gAltdDepth != 0 && gIoPrefixDepth != 0))
        reportAsmError(kPrefixNesting);

    if (gAsmLexer.kind == kAsmIdentifier && !takeMnemonic()) {
        // The name is copied because the lexer moves on before the label is defined. One colon
        // makes a local label, two make a global one.
        const std::string name = gAsmLexer.text;
        const int nameColumn = gAsmLexer.column;
        bool global = false;
        nextAsmToken();
        if (gAsmLexer.kind == ':') {
            nextAsmToken();
            if (gAsmLexer.kind == ':') {
                global = true;
                nextAsmToken();
            }
        } else if (name != "asm") {
            // Still defined below, so that later uses do not cascade.
            reportAsmErrorAt(kNotAMnemonic, nameColumn);
        }
        // Looking ahead tells an equate from a label at the current address. For a label the token
        // stays where it is, and the loop below takes it up again.
        const MnemonicEntry* next = takeMnemonic();
        if (next && next->token == kTokEqu)
            defineEquate(name.c_str(), global);
        else
            defineAsmLabel(name.c_str(), address, global);
    }

    while (!atInstructionEnd()) {
        const MnemonicEntry* entry = takeMnemonic();
        if (!entry) {
            reportAsmError(kNoSuchInstruction);
            break;
        }
        gLastEntry = entry;
        nextAsmToken();
        int altdMarks = 0;
        if (isMakerCpu() && gAsmLexer.kind == kBackquote) {
            if (gAltdDepth >= 2)
                reportAsmError(kPrefixNesting);
            bytes.push_back(kAltdPrefix);
            ++altdMarks;
            nextAsmToken();
        }
        {
            const size_t instructionStart = bytes.size() - static_cast<size_t>(altdMarks);
            // instructionStart steps back over a backquote's prefix byte. For a first instruction
            // with a backquote the vector has grown by 1 and altdMarks is 1, so the address is
            // still that of the line's start.
            Assemble instruction(addr24Along(address, static_cast<int32_t>(instructionStart - start)), *entry, bytes,
                                 emittedDirectly);
            // The backquote's prefix byte belongs to this instruction.
            instruction.start = instructionStart;
            {
                // Raises the ALTD depth only while the encoder runs; checkPrefixes must see it
                // lowered again, or the prefix would count twice.
                std::optional<DepthStep> backquote;
                if (altdMarks)
                    backquote.emplace(gAltdDepth);
                runEncoder(instruction);
            }
            // The prefix values mean something else on the other CPU, where 0x76 is halt.
            if (isMakerCpu() && gPrefixChecking)
                checkPrefixes(instruction);
        }
    }
    if (!atInstructionEnd())
        reportAsmError(kTextAfterInstruction);

    // Answers true even when the vector gained nothing, so assembleLine tests for an empty vector
    // separately. The flag is cleared so that it is reported once.
    if (emittedDirectly) {
        emittedDirectly = false;
        return true;
    }
    return bytes.size() > start;
}

// Answers true only when the line stopped at a '$', with *cursor moved to where the lexer stands.
// Otherwise *cursor is left as it was.
bool assembleLine(char** cursor, bool debug)
{
    startAsmLine(*cursor);
    nextAsmToken();
    gAsmDebug = debug ? 1 : 0;

    if (gAsmLexer.kind == kAsmIdentifier && (gAsmLexer.text == "c" || gAsmLexer.text == "C")) {
        // The rest of the line is a C statement, compiled in source mode 2; the mode is set to 0
        // afterwards, not to its earlier value.
        gSourceMode = 2;
        compileAsmCStatement(gAsmLexer.cursor);
        gSourceMode = 0;
        return false;
    }

    std::vector<uint8_t> bytes;
    bool emittedDirectly = false;
    const ADDR24 address = gCurrentCodeCache->current();
    const uint16_t errorsBefore = gErrorCount;
    // A line that draws an error emits nothing: a value cut to fit its field
    // must not reach the image as if it were what the line says.
    if (assembleOne(address, bytes, emittedDirectly) && !bytes.empty() && gErrorCount == errorsBefore) {
        // Must come before the loop, since the span takes the cache's current address and emitting
        // moves it on.
        if (gAsmDebug)
            recordAsmSpan();
        for (uint8_t byte : bytes)
            emitByte(byte);
    }
    if (gHlGuardPending) {
        gHlGuardPending = 0;
        gHlGuardArmed = 1;
    }
    if (gAsmLexer.kind == '$') {
        *cursor = const_cast<char*>(gAsmLexer.cursor);
        return true;
    }
    return false;
}

void defineAsmLabel(const char* name, ADDR24 address, bool global)
{
    // A measuring pass defines nothing, so the labels are not already taken when the block is read
    // again.
    if (gMeasureOnly || std::strcmp(name, "asm") == 0)
        return;
    symbol* entry = findLabelSymbol(name);
    if (entry) {
        const bool tolerated = asmTolerateRedefinition();
        if (entry->bodySeen && !tolerated) {
            reportRedefinition(name);
            return;
        }
        // The name has an address but no body yet. The conflict is reported, and the definition
        // still goes through below with the new address.
        if (!tolerated && !addr24Equal(entry->address, gNullAddress)) {
            char text[kDiagnosticTextSize];
            formatNumberedText(text, sizeof text, kLabelConflict, name, name, entry->line,
                               entry->file ? entry->file : "");
            reportErrorAtCursor("%s", text);
        }
    } else if (global) {
        entry = defineSymbol(name, kGlobalLabelModifier, kGlobalLabelType, 0, kGlobalLabelKind, nullptr, 0);
    } else {
        entry = defineSymbol(name, kLocalLabelModifier, kLocalLabelType, 0, kLocalLabelKind, nullptr, 0);
    }

    if (global) {
        // A global label ends the previous one's range in the map, so the old name must be used
        // before it is replaced.
        if (!gMapCurrentFunction.empty())
            mapSetFunctionEnd(gMapCurrentFunction.c_str(), address);
        gMapCurrentFunction = name;
        mapAddFunction(name, address, 0, currentSourceLine());
        defineLabel(name, address, kGlobalLabelScope);
    } else {
        defineAndDropLabel(name, address, kGlobalLabelScope);
        defineLabel(name, address, kLocalLabelScope);
    }
    // Setting bodySeen is what makes a second definition of this name a redefinition error, unless
    // redefinition is tolerated.
    if (entry) {
        entry->address = address;
        entry->bodySeen = 1;
    }
}

// Expects the current token to be equ itself and steps over it. The value is cut to 16 bits, so -1
// becomes 0xFFFF, and is then stored as a label's address. It is evaluated before the name is
// defined, so the expression cannot see this definition.
void defineEquate(const char* name, bool global)
{
    if (gMeasureOnly)
        return;
    nextAsmToken();
    const uint32_t value = evaluateAsmExpression16(0, kFixupWritesNothing, 0) & 0xFFFF;
    defineAsmLabel(name, toAddr24(value), global);
}
