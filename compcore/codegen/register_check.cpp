// The code generator's check of the registers its instructions write.
#include "compcore/codegen/register_check.h"

#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emitted_code.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/codegen/register_sets.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/cursor_diagnostics.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

constexpr unsigned kMsgRegisterOverwritten = 2226;
// Bits 0 to 6 belong to the register codes, in the order of kNames in registerNames; IX and IY
// follow as bits 7 and 8. The masks and that table must stay in step.
constexpr uint32_t kIxBit = 1u << 7;
constexpr uint32_t kIyBit = 1u << 8;
constexpr uint32_t kAllMainPairs = 0x3F;   // B C D E H L

bool gCheckOn = false;
bool gFrameLive = false;
// While this is set, writes to IX pass even with a live frame pointer; FramePointerWrites sets and
// restores it.
bool gFrameWritesAllowed = false;

uint32_t bit(int32_t code) { return 1u << code; }

struct RegisterName {
    const char* name;
    uint32_t bits;
};
// "af" stands for A alone, as flags are not tracked. Half of an index register counts as the
// whole, so writing "ixl" is a write to IX.
const RegisterName kRegisterNames[] = {
    {"a", bit(kRegisterA)},   {"b", bit(kRegisterB)},   {"c", bit(kRegisterC)},
    {"d", bit(kRegisterD)},   {"e", bit(kRegisterE)},   {"h", bit(kRegisterH)},
    {"l", bit(kRegisterL)},   {"af", bit(kRegisterA)},  {"bc", bit(kRegisterB) | bit(kRegisterC)},
    {"de", bit(kRegisterD) | bit(kRegisterE)},          {"hl", bit(kRegisterH) | bit(kRegisterL)},
    {"ix", kIxBit},           {"iy", kIyBit},           {"ixh", kIxBit},
    {"ixl", kIxBit},          {"iyh", kIyBit},          {"iyl", kIyBit},
};

// The registers an operand names (none for memory, a prime's alternate set,
// a constant or a condition).
uint32_t operandRegisters(const std::string& operand)
{
    // Only an exact match counts: "hl" names H and L, while "(hl)" is memory and gives 0.
    for (const RegisterName& r : kRegisterNames)
        if (operand == r.name)
            return r.bits;
    return 0;
}

// Mnemonics whose first operand is written (with one operand, A is for the
// arithmetic group).
const char* const kFirstOperandWritten[] = {"ld",  "ldp", "inc", "dec", "pop", "rl",  "rr",   "rlc", "rrc",
                                            "sla", "sra", "srl", "sll", "bool", "in", "in0", "mlt", "neg", "cpl"};
const char* const kArithmetic[] = {"add", "adc", "sub", "sbc", "and", "or", "xor"};
// Mnemonics that write registers they do not name.
const RegisterName kImplicitWrites[] = {
    {"exx", kAllMainPairs},
    {"ldi", kAllMainPairs},
    {"ldd", kAllMainPairs},
    {"ldir", kAllMainPairs},
    {"lddr", kAllMainPairs},
    {"cpi", bit(kRegisterB) | bit(kRegisterC) | bit(kRegisterH) | bit(kRegisterL) | bit(kRegisterA)},
    {"cpd", bit(kRegisterB) | bit(kRegisterC) | bit(kRegisterH) | bit(kRegisterL) | bit(kRegisterA)},
    {"cpir", bit(kRegisterB) | bit(kRegisterC) | bit(kRegisterH) | bit(kRegisterL) | bit(kRegisterA)},
    {"cpdr", bit(kRegisterB) | bit(kRegisterC) | bit(kRegisterH) | bit(kRegisterL) | bit(kRegisterA)},
    {"djnz", bit(kRegisterB)},
    {"mul", bit(kRegisterB) | bit(kRegisterC) | bit(kRegisterH) | bit(kRegisterL)},
    {"rla", bit(kRegisterA)},
    {"rra", bit(kRegisterA)},
    {"rlca", bit(kRegisterA)},
    {"rrca", bit(kRegisterA)},
    {"daa", bit(kRegisterA)},
    {"rld", bit(kRegisterA)},
    {"rrd", bit(kRegisterA)},
};

bool among(const std::string& word, const char* const* list, size_t count)
{
    return std::find_if(list, list + count, [&](const char* w) { return word == w; }) != list + count;
}

std::string lowered(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The bits as register names ("B, C").
std::string registerNames(uint32_t bits)
{
    static const char* const kNames[] = {"B", "C", "D", "E", "H", "L", "A", "IX", "IY"};
    std::string out;
    // The index in kNames is the bit number: 0x30 has bits 4 and 5 set and yields "H, L".
    for (int i = 0; i < 9; ++i)
        if (bits & (1u << i))
            out += (out.empty() ? "" : ", ") + std::string(kNames[i]);
    return out;
}

const char* typeName(int32_t type)
{
    switch (type) {
    case kTypeChar: return "char";
    case kTypeInt: return "int";
    case kTypeUnsigned: return "unsigned";
    case kTypeLong: return "long";
    case kTypeUnsignedLong: return "unsigned long";
    case kTypeFloat: return "float";
    // kTypeVoid, which heldValues accepts, gets its wording here.
    default: return "address";
    }
}

// What the registers hold that no instruction may write now, and its name.
struct HeldValues {
    uint32_t bits = 0;
    std::string pendingName;
};

HeldValues heldValues()
{
    HeldValues held;
    const object* pending = gPendingPush.operand;
    if (pending && pending->location == kLocPrimary) {
        const int32_t type = registerTypeOf(*pending);
        // An operand of any other type holds no registers as far as the check is concerned.
        const bool known = type == kTypeChar || type == kTypeInt || type == kTypeUnsigned || type == kTypeLong ||
                           type == kTypeUnsignedLong || type == kTypeFloat || type == kTypeVoid;
        if (known) {
            PrimaryRegister set;
            set.charInHl = 0;   // a char in A is held in A
            set.setPrimaryForType(type, kRegisterHL);
            for (int i = 0; i < set.count; ++i) {
                const RegisterEntry& entry = set.entries[i];
                // An entry is either A alone or a pair. HL as a pair adds bits 4 and 5, 0x30; a
                // long or float may add several entries.
                held.bits |= entry.kind == kRegisterA ? bit(kRegisterA) : bit(entry.high) | bit(entry.low);
            }
            held.pendingName = pending->isLvalue ? std::string("the address waiting for its push")
                                                 : std::string("the ") + typeName(type) + " value waiting for its push";
        }
    }
    // IX is guarded independently of a pending push, so an instruction can be checked even when no
    // operand is waiting.
    if (gFrameLive && !gFrameWritesAllowed)
        held.bits |= kIxBit;
    return held;
}

void checkInstruction(const std::string& instruction)
{
    // After an error the compile keeps no code, and the stand-ins an error
    // leaves behind are no values anything waits for.
    if (gErrorCount != 0)
        return;
    const HeldValues held = heldValues();
    if (held.bits == 0)
        return;
    // Only writes to held registers matter. With H and L held (0x30), "ld hl,5" leaves 0x30 and is
    // reported, while "ld de,5" writes 0x0C and leaves 0.
    const uint32_t written = registersWrittenBy(instruction) & held.bits;
    if (written == 0)
        return;
    // If one instruction hits both IX and a waiting value, the message names the frame pointer.
    const std::string what = (written & kIxBit) ? "the frame pointer" : held.pendingName;
    char text[kDiagnosticTextSize];
    formatNumberedText(text, sizeof text, kMsgRegisterOverwritten, instruction.c_str(),
                       registerNames(written).c_str(), what.c_str());
    reportFatalAtCursor("%s", text);
}

}  // namespace

void readRegisterCheckSwitch()
{
    const char* value = std::getenv(kRegisterCheckVariable);
    // Only the exact value "1" turns the check on; an unset variable or other text leaves it off.
    // The null test must come before strcmp.
    gCheckOn = value && std::strcmp(value, "1") == 0;
    gFrameLive = false;
    gFrameWritesAllowed = false;
}

bool registerCheckOn() { return gCheckOn; }

uint32_t registersWrittenBy(const std::string& instruction)
{
    const std::string lower = lowered(instruction);
    // The prefix is searched for in the whole line, so "altd add hl,de" counts as writing no main
    // register.
    if (lower.find("altd") != std::string::npos)
        return 0;   // the alternate registers take the result
    std::istringstream in(lower);
    std::string mnemonic;
    in >> mnemonic;
    std::string rest;
    std::getline(in, rest);
    // Spaces go first so that "ld hl , 5" splits into "hl" and "5", the spelling operandRegisters
    // expects.
    rest.erase(std::remove_if(rest.begin(), rest.end(), [](char c) { return c == ' ' || c == '\t'; }), rest.end());
    // The assembler comment is cut before the split; otherwise a comma inside it would produce an
    // extra operand.
    const size_t comment = rest.find(';');
    if (comment != std::string::npos)
        rest.erase(comment);
    std::vector<std::string> operands;
    std::istringstream parts(rest);
    for (std::string part; std::getline(parts, part, ',');)
        operands.push_back(part);

    // These come before the operand rules because their effect does not depend on what is written
    // after the mnemonic: "djnz label" writes B.
    for (const RegisterName& implicit : kImplicitWrites)
        if (mnemonic == implicit.name)
            return implicit.bits;
    // An exchange writes both sides: "ex de,hl" gives 0x3C, and "ex (sp),hl" gives only H and L,
    // the memory side adding nothing.
    if (mnemonic == "ex") {
        uint32_t bits = 0;
        for (const std::string& operand : operands)
            bits |= operandRegisters(operand);
        return bits;
    }
    // The first operand is the bit number, so the target is the second: "set 3,b" writes B, and
    // "set 3,(hl)" no register.
    if (mnemonic == "set" || mnemonic == "res")
        return operands.size() == 2 ? operandRegisters(operands[1]) : 0;
    // With one operand the result goes to A, as in "xor b"; with two it goes to the first, as in
    // "add hl,de".
    if (among(mnemonic, kArithmetic, std::size(kArithmetic)))
        return operands.size() == 1 ? bit(kRegisterA) : operands.empty() ? 0 : operandRegisters(operands[0]);
    if (among(mnemonic, kFirstOperandWritten, std::size(kFirstOperandWritten))) {
        // "neg" and "cpl" without an operand work on A. With operands the first is the target, so
        // "ld (hl),a" writes no register.
        if (operands.empty())
            return mnemonic == "neg" || mnemonic == "cpl" ? bit(kRegisterA) : 0;
        return operandRegisters(operands[0]);
    }
    // A mnemonic found in none of the lists, such as "cp" or "push", counts as writing nothing.
    return 0;
}

void checkGeneratedLine(const char* line)
{
    if (gCheckOn)
        checkInstruction(line);
}

void checkEmittedSince(ADDR24 start)
{
    if (!gCheckOn)
        return;
    // Each instruction is checked against the values held at the time of this call, not at the
    // time it was emitted, so the call belongs before the pending push or the frame state changes.
    forEachInstructionSince(start, [](const std::string& text, bool) {
        checkInstruction(text);
        return true;
    });
}

void setFramePointerLive(bool live) { gFrameLive = live; }

bool framePointerLive() { return gFrameLive; }

// The old value is saved so that scopes can nest: leaving an inner one keeps the permission of the
// outer. Objects must be destroyed in reverse order of creation, as local variables are.
FramePointerWrites::FramePointerWrites() : saved_(gFrameWritesAllowed) { gFrameWritesAllowed = true; }

FramePointerWrites::~FramePointerWrites() { gFrameWritesAllowed = saved_; }
