// The disassembler: instruction length, decoding and operand formatting. Every
// byte is read through one bounded reader, so neither a decode nor its nested
// decodes ever read beyond the bytes the caller holds.
#include "compcore/asm/disassembler.h"

#include "compcore/asm/disasm_symbols.h"
#include "compcore/base/target_cpu.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

// Turns machine bytes into text, a length and a yes/no answer. disassembleInstruction() calls
// decode(), which takes the length from lengthOf(), picks a page entry, has formatDisasmOperand()
// append each operand, and calls itself for the instruction behind altd, ioi or ioe. The index
// kind, displacement and altd mark are globals that decode() sets and the formatter reads and may
// change, so decodes must not overlap between threads. After a change of gTargetCpuFlag, both
// selectDisasmTables() and selectInstructionLengthTables() have to run, or lengths and opcodes
// come from different CPUs.
int16_t gDisasmIndexKind = 0;
int16_t gDisasmDisplacement = 0;
// Set while the instruction behind altd is decoded, and cleared by the mnemonic or operand that
// shows the mark. If still set afterwards, decode() writes "altd" out.
int16_t gDisasmAltdPending = 0;

namespace {

// gTargetCpuFlag is 0 at program start: the Z180 tables.
const DisasmCpuTables* gDisasmTables = &kZ180DisasmTables;
const LengthCpuTables* gLengthTables = &kZ180LengthTables;
const ConditionNames* gConditionNames = &kZ180ConditionNames;

constexpr int kMakerCpuFlag = 1;
constexpr int kZ180CpuFlag = 0;

// As wide as a mnemonic cell, so callers see the same column layout as for a decoded instruction.
const char kTruncatedText[] = "???   ";

// The bytes the caller holds. A byte at or beyond count reads as 0.
class BoundedBytes {
public:
    // Keeps the caller's pointer without copying, so the buffer must outlive the reader.
    BoundedBytes(const uint8_t* bytes, size_t count) : bytes_(bytes), count_(count) {}

    size_t count() const { return count_; }
    uint8_t at(size_t index) const { return index < count_ ? bytes_[index] : 0; }
    // Low byte first: 34 12 reads as 0x1234.
    uint16_t word(size_t index) const { return uint16_t(at(index) | (at(index + 1) << 8)); }
    int8_t signedAt(size_t index) const { return static_cast<int8_t>(at(index)); }
    ADDR24 address24(size_t index) const
    {
        const uint8_t three[3] = {at(index), at(index + 1), at(index + 2)};
        return addr24FromBytes(three);
    }
    // A start at or beyond the end gives an empty reader, for which lengthOf() returns 0, so a
    // nested decode after a lone prefix fails cleanly.
    BoundedBytes from(size_t index) const
    {
        return index < count_ ? BoundedBytes(bytes_ + index, count_ - index)
                              : BoundedBytes(nullptr, 0);
    }

private:
    const uint8_t* bytes_;
    size_t count_;
};

// Clears the altd mark whatever way a decode leaves.
class AltdPendingGuard {
public:
    AltdPendingGuard() = default;
    AltdPendingGuard(const AltdPendingGuard&) = delete;
    AltdPendingGuard& operator=(const AltdPendingGuard&) = delete;
    ~AltdPendingGuard() { gDisasmAltdPending = 0; }
};

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...)
{
    // Longer output is cut at 63 characters. Symbol names are appended directly and do not pass
    // through here.
    char buffer[64];
    va_list args;
    va_start(args, pattern);
    const int written = std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return written < 0 ? std::string() : std::string(buffer);
}

// Returns the full length, or 0 when the bytes do not suffice to tell it. The result may exceed
// the bytes held; decode() checks that separately.
int16_t lengthOf(const BoundedBytes& bytes)
{
    if (bytes.count() == 0)
        return 0;
    const LengthTable& main = *gLengthTables->main;
    const uint8_t code = main[bytes.at(0)] & 0x0F;
    if (code != kLengthEdPrefix && code != kLengthDdPrefix && code != kLengthFdPrefix)
        return code;
    if (bytes.count() < 2)
        return 0;   // the byte after the prefix decides
    const uint8_t next = bytes.at(1);
    // The ED table already counts the prefix, so nothing is added.
    if (code == kLengthEdPrefix)
        return (*gLengthTables->ed)[next];
    const uint8_t extra = (*gLengthTables->indexExtra)[next];
    const uint8_t nextLength = main[next] & 0x0F;
    // A prefix code after DD/FD has no index form: its table code is no length.
    if (extra == 0 || nextLength >= kLengthEdPrefix)
        return 1;
    // DD 36 05 12: the main length of 36 is 2 and the extra is 2, so 4 bytes.
    return int16_t(nextLength + extra);
}

// The mnemonic cell without its padding.
std::string_view mnemonicName(const std::array<char, kMnemonicWidth>& cell)
{
    size_t size = kMnemonicWidth;
    while (size > 0 && cell[size - 1] == ' ')
        --size;
    return std::string_view(cell.data(), size);
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    for (std::string_view candidate : names)
        if (name == candidate)
            return true;
    return false;
}

// Mnemonic indices whose instructions change the flow, the stack or memory
// in ways the reload check cannot follow (the same cells on both CPUs).
constexpr uint8_t kFalseMnemonics[] = {4,  14, 15, 18, 28, 29, 31, 32, 33, 34,
                                       40, 41, 42, 50, 52, 53, 65};

// Works on cell indices, so one entry covers both CPUs: 14 is di on the Z180 and mul on the
// maker's CPU.
bool isFalseMnemonic(uint8_t mnemonic)
{
    for (uint8_t index : kFalseMnemonics)
        if (index == mnemonic)
            return true;
    return false;
}

// What an operand is formatted from.
struct OperandSource {
    ADDR24 address;            // of the instruction
    const BoundedBytes& bytes; // from the instruction's first byte
    // Past any prefix: 0 for a plain code, 1 after ED, and 3 for DD CB d op, where the
    // displacement precedes the opcode.
    size_t opcodePosition;     // of the byte the entry was selected by
    std::string_view mnemonic;
};

const char* indexName()
{
    return kPairNames[size_t(gDisasmIndexKind)][2];
}

std::string indexDisplacement()
{
    return format("(%s%+d)", indexName(), int(gDisasmDisplacement));
}

// Appends one operand. The first operand carries the second one's code in
// its upper 16 bits; a second or single operand carries 0 there. Returns the
// operand's answer.
bool formatDisasmOperand(uint32_t operandCode, bool isSecond, const OperandSource& source,
                         std::string& text)
{
    // For ld a,n the packed value is 0x00080005: the low half is this operand, and the high half
    // only shows that a second one follows.
    const uint16_t code = uint16_t(operandCode & 0xFFFF);
    const bool firstOfTwo = !isSecond && (operandCode >> 16) != 0;
    const uint16_t kind = code & kOpKindMask;
    const uint8_t opcode = source.bytes.at(source.opcodePosition);
    const size_t after = source.opcodePosition + 1;
    const bool indexed = gDisasmIndexKind != 0;
    const bool noIndex = !indexed;

    bool answer = true;
    // Set by the register operands that may carry the altd apostrophe; the common code at the end
    // decides whether it is written.
    bool markable = false;
    switch (kind) {
    case kOpAf:
        text += "af";
        break;
    case kOpAfAlt:
        text += "af'";
        break;
    case kOpDe:
        text += "de";
        markable = noIndex;
        break;
    case kOpIndexReg:
        text += indexName();
        answer = indexed;
        markable = noIndex;
        break;
    case kOpA:
        text += "a";
        markable = noIndex;
        break;
    case kOpSpInd:
        text += "(sp)";
        answer = false;
        break;
    case kOpCInd:
        text += "(c)";
        answer = false;
        break;
    case kOpImm8:
        // Under an index prefix the displacement lies between opcode and immediate. In DD 36 05 12
        // the opcode is at 1, so the value 12 is read at 3.
        text += format("%02X", source.bytes.at(indexed ? after + 1 : after));
        break;
    case kOpPort:
        text += format("(%02X)", source.bytes.at(after));
        answer = false;
        break;
    case kOpRelative:
        // The distance counts from the end of the two-byte instruction: 18 FE at 0100 gives 0100 -
        // 2 + 2 = 0100. The mask wraps the target within 16 bits.
        text += format("%04X", unsigned(source.address.offset + source.bytes.signedAt(after) + 2) & 0xFFFF);
        break;
    case kOpImm16: {
        std::string prefix;
        ADDR24 target;
        // Only ljp and lcall carry a page with their target; the other 16-bit targets are placed
        // in the code origin before the symbol lookup.
        if (gDisasmTables->makerCpu && (opcode == 0xC7 || opcode == 0xCF)) {
            target = source.bytes.address24(after);
            prefix = format("%0*X", 2, target.page);
        } else {
            target = addr24InCodeOrigin(source.bytes.word(after));
        }
        const char* name = (code & kOpSymbol) ? symbolForAddress(target) : nullptr;
        if (name != nullptr)
            text += name;
        else
            text += format("%s%04X", prefix.c_str(), target.offset);
        answer = !isOneOf(source.mnemonic, {"ljp", "lcall"});
        break;
    }
    case kOpInd16:
        text += format("(%04X)", source.bytes.word(after));
        answer = false;
        break;
    case kOpIr:
        text += kIrNames[(opcode >> 3) & 1];
        break;
    case kOpReg35:
    case kOpReg02: {
        const unsigned field = kind == kOpReg35 ? (opcode >> 3) & 7 : opcode & 7;
        // All three conditions matter: entries on the ED page lack the flag and keep "(hl)", as
        // does an instruction without a prefix.
        if (field == 6 && (code & kOpHlSelect) && indexed)
            text += indexDisplacement();
        else
            text += kRegisterNames[field];
        // True for b, c, d, e and a; false for h, l and the memory operand.
        answer = field < 4 || field == 7;
        markable = field != 6;
        break;
    }
    case kOpPair:
        text += kPairNames[size_t(gDisasmIndexKind)][(opcode >> 4) & 3];
        markable = noIndex;
        break;
    case kOpPushPair:
        text += indexed ? indexName() : kPushPairNames[(opcode >> 4) & 3];
        answer = false;
        markable = noIndex;
        break;
    case kOpPairInd:
        if (code & kOpHlSelect)
            text += indexDisplacement();
        else
            text += format("(%s)", kPairNames[size_t(gDisasmIndexKind)][(opcode >> 4) & 3]);
        answer = false;
        break;
    case kOpRestart:
        text += kRestartNames[(opcode & 0x38) >> 3];
        break;
    case kOpCond8:
        text += (*gConditionNames)[(opcode >> 3) & 7];
        break;
    case kOpCond4:
        // jr uses two condition bits: for 0x38 the shifted value is 7, and the mask leaves 3, "c".
        text += (*gConditionNames)[(opcode >> 3) & 3];
        break;
    case kOpBit:
        text += kBitNames[(opcode >> 3) & 7];
        break;
    case kOpIntMode:
        text += kInterruptModeNames[(opcode >> 3) & 3];
        break;
    case kOpPageAddress:
        text += format("%02X:%04X", source.bytes.at(after), source.bytes.word(after + 1));
        break;
    case kOpSp:
        text += "sp";
        break;
    case kOpDeAlt:
        text += indexed ? "(sp)" : "de'";
        answer = noIndex;
        break;
    case kOpIpLevel:
        // The level does not rise with the opcode, as 0x4E is level 2 and 0x56 is level 1, so it
        // cannot be taken from the bits in order.
        switch (opcode) {
        case 0x46: text += "0"; break;
        case 0x56: text += "1"; break;
        case 0x4E: text += "2"; break;
        case 0x5E: text += "3"; break;
        default: text += "?"; break;
        }
        break;
    case kOpIp:
        text += "ip";
        break;
    case kOpXpc:
        text += "xpc";
        break;
    case kOpSwappedDisp:
        // ld hl,(ix+d) has no prefix; its DD form addresses through hl.
        if (gDisasmIndexKind == 0)
            gDisasmIndexKind = 1;
        else if (gDisasmIndexKind == 1)
            gDisasmIndexKind = 0;
        // E4 05 prints (ix+5) and DD E4 05 prints (hl+5); after FD the kind stays 2 and iy is
        // shown. The swap must precede the formatting, which reads the global.
        [[fallthrough]];
    case kOpIndexDisp:
        text += indexDisplacement();
        answer = false;
        break;
    case kOpSpDisp:
        text += format("(sp%+d)", int(gDisasmDisplacement));
        answer = false;
        break;
    case kOpHl:
        text += "hl";
        answer = false;
        markable = true;
        break;
    case kOpIndexInd:
        text += format("(%s)", indexName());
        answer = false;
        break;
    case kOpPairAlt:
        text += kPairNames[size_t(gDisasmIndexKind)][(opcode >> 4) & 3];
        text += "'";
        markable = noIndex;
        break;
    case kOpBc:
        text += "bc";
        markable = true;
        break;
    default:
        break;
    }

    if (markable && gDisasmAltdPending) {
        // In altd ex de,hl the first operand is blocked by its flag, so the mark stays pending and
        // lands on the second: "de,hl'".
        const bool blocked = firstOfTwo ? (code & kOpNoMarkFirst) != 0 : (code & kOpNoMark) != 0;
        if (!blocked) {
            text += "'";
            gDisasmAltdPending = 0;
        }
    }
    return answer;
}

struct Decoded {
    bool answer = false;
    int16_t length = 0;
    std::string text;
};

// Decodes one instruction with `prefixes` prefix bytes in front of it.
// False when it does not fit in the bytes (the decode is truncated).
bool decode(ADDR24 address, const BoundedBytes& bytes, int prefixes, Decoded& out)
{
    const int16_t length = lengthOf(bytes);
    // Checking the whole length first means that the operands below are formatted from bytes that
    // are really there.
    if (length == 0 || size_t(length) > bytes.count())
        return false;

    const bool maker = gDisasmTables->makerCpu;
    bool result = true;
    out.text.clear();
    // Each nested decode starts without an index. The altd mark is deliberately not reset here,
    // because the outer decode has just set it for this one.
    gDisasmIndexKind = 0;
    gDisasmDisplacement = 0;

    const uint8_t first = bytes.at(0);
    size_t position = 0;
    if (first == 0xDD || first == 0xFD) {
        gDisasmIndexKind = first == 0xDD ? 1 : 2;
        position = 1;
        // Read for every index prefix, even when the instruction has no displacement; only
        // operands that need it look at it. A missing byte reads as 0.
        gDisasmDisplacement = bytes.signedAt(2);
    } else if (first == 0xC4) {
        if (maker)
            gDisasmDisplacement = bytes.at(1);
    } else if (first == 0xD4) {
        result = false;
        if (maker)
            gDisasmDisplacement = bytes.at(1);
    } else if (first == 0xE4 || first == 0xF4) {
        result = false;
        if (maker)
            gDisasmDisplacement = bytes.signedAt(1);
    }

    const bool indexed = gDisasmIndexKind != 0;
    const uint8_t current = bytes.at(position);
    size_t opcodePosition = position;
    const OpcodeEntry* entry = nullptr;
    if (current == 0xCB) {
        // After an index prefix the order is CB, displacement, opcode, so one more byte is
        // skipped.
        opcodePosition = position + (indexed ? 2 : 1);
        entry = &(*gDisasmTables->cbPage)[bytes.at(opcodePosition)];
    } else if (!indexed && current == 0xED) {
        opcodePosition = position + 1;
        entry = &(*gDisasmTables->edPage)[bytes.at(opcodePosition)];
    } else if (indexed && (*gDisasmTables->indexPage)[current].mnemonic != kUseMainPage) {
        entry = &(*gDisasmTables->indexPage)[current];
    } else {
        entry = &(*gDisasmTables->mainPage)[current];
    }

    const auto& cell = (*gDisasmTables->mnemonics)[entry->mnemonic];
    const std::string_view mnemonic = mnemonicName(cell);
    out.text.assign(cell.data(), cell.size());

    // For other mnemonics the mark replaces the first padding blank, so inc becomes "inc`". For ex
    // and ld it is left to the operands.
    if (maker && gDisasmAltdPending && !isOneOf(mnemonic, {"ex", "ld"})) {
        out.text[out.text.find(' ')] = '`';
        gDisasmAltdPending = 0;
    }

    const OperandSource source{address, bytes, opcodePosition, mnemonic};
    if (entry->first != 0) {
        const uint32_t packed = entry->first | (uint32_t(entry->second) << 16);
        // The call stands before the && so that the operand text is appended even when the result
        // is already false.
        result = formatDisasmOperand(packed, false, source, out.text) && result;
        if (entry->second != 0) {
            out.text += ",";
            const bool answer = formatDisasmOperand(entry->second, true, source, out.text);
            // For ld and the rest, the first operand alone decides; these three also need a true
            // answer from the second.
            if (isOneOf(mnemonic, {"ex", "res", "set"}))
                result = result && answer;
        } else if (isOneOf(mnemonic, {"and", "cp", "or", "xor"})) {
            // These compare or combine into a, so a memory or hl operand does not make the answer
            // false.
            result = true;
        }
    }
    if (isFalseMnemonic(entry->mnemonic))
        result = false;

    out.answer = result;
    out.length = length;

    if (maker && length == 1 && (first == 0x76 || first == 0xD3 || first == 0xDB)) {
        // Bounds the recursion: a longer run of prefixes fails and is reported as truncated.
        if (prefixes + 1 > kMaxPrefixChain)
            return false;
        Decoded next;
        if (first == 0x76) {
            AltdPendingGuard guard;
            gDisasmAltdPending = 1;
            if (!decode(addr24Add(address, 1), bytes.from(1), prefixes + 1, next))
                return false;
            // Must read the flag before the guard leaves scope and clears it. 76 3E 12 gives "ld
            // a',12", because the operand took the mark.
            out.text = gDisasmAltdPending ? "altd  " + next.text : next.text;
        } else {
            if (!decode(address, bytes.from(1), prefixes + 1, next))
                return false;
            // Cuts the padding to one blank, so "ioi   " becomes "ioi " and the nested text
            // follows it.
            out.text.resize(out.text.find(' ') + 1);
            out.text += next.text;
        }
        // D3 3A 34 12 adds up to 1 + 3 = 4 bytes.
        out.length = int16_t(out.length + next.length);
    }
    return true;
}

}  // namespace

void selectDisasmTables()
{
    // Any other flag value returns early and leaves both the tables and the condition names as
    // they were.
    if (gTargetCpuFlag == kMakerCpuFlag)
        gDisasmTables = &kMakerDisasmTables;
    else if (gTargetCpuFlag == kZ180CpuFlag)
        gDisasmTables = &kZ180DisasmTables;
    else
        return;
    // Until the assembler's table selection sets the condition names, they
    // follow the disassembler's own choice of CPU.
    setDisasmConditionNames(gDisasmTables->conditions);
}

void selectInstructionLengthTables()
{
    if (gTargetCpuFlag == kMakerCpuFlag)
        gLengthTables = &kMakerLengthTables;
    else if (gTargetCpuFlag == kZ180CpuFlag)
        gLengthTables = &kZ180LengthTables;
}

void setDisasmConditionNames(const ConditionNames* names)
{
    // Null keeps the current names. The pointer is stored, so the array must stay alive. A later
    // selectDisasmTables() replaces it.
    if (names != nullptr)
        gConditionNames = names;
}

int16_t instructionLength(const uint8_t* bytes, size_t count)
{
    return lengthOf(BoundedBytes(bytes, count));
}

bool disassembleInstruction(ADDR24 address, const uint8_t* bytes, size_t count,
                            int16_t& length, std::string& text)
{
    // Clears the mark on every return, including truncated decodes.
    AltdPendingGuard guard;
    gDisasmAltdPending = 0;
    if (count == 0) {
        text.clear();
        length = 0;
        return false;
    }
    Decoded decoded;
    if (!decode(address, BoundedBytes(bytes, count), 0, decoded)) {
        text = kTruncatedText;
        // One byte lets a caller step past input that could not be decoded; empty input above
        // reports 0 instead.
        length = 1;
        return false;
    }
    text = std::move(decoded.text);
    length = decoded.length;
    return decoded.answer;
}
