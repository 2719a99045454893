// Register sets, the byte walk over them and collision analysis.
#include "compcore/codegen/register_sets.h"

#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/pending_push.h"

// Models which registers hold a value and decides when a waiting operand has to be pushed before a
// move overwrites it. A set is filled from a type or from one fixed kind and then read piece by
// piece, with current and position keeping the place between calls. registerTypeOf turns an
// operand into the type that selects its registers, analyseCollision compares these with the
// registers about to be written, and PreventRegisterCollision flushes the pending push when they
// meet, so it must be built before the move is emitted.
void PrimaryRegister::clear()
{
    const uint8_t keepCharInHl = charInHl;
    *this = PrimaryRegister{};
    charInHl = keepCharInHl;
}

void PrimaryRegister::add(int32_t kind)
{
    RegisterEntry entry;
    entry.kind = kind;
    switch (kind) {
    case kRegisterA: entry.size = 1; break;
    case kRegisterBC: entry.high = kRegisterB; entry.low = kRegisterC; entry.size = 2; break;
    case kRegisterDE: entry.high = kRegisterD; entry.low = kRegisterE; entry.size = 2; break;
    case kRegisterHL: entry.high = kRegisterH; entry.low = kRegisterL; entry.size = 2; break;
    // Any other kind is still entered, with size 0 and no halves.
    default: break;
    }
    if (count < 2) {
        entries[count++] = entry;
        totalSize = static_cast<int16_t>(totalSize + entry.size);
    }
}

void PrimaryRegister::setFixed(int32_t kind)
{
    clear();
    add(kind);
    // Set last, because clear() resets this flag with the rest.
    fixed = 1;
}

void PrimaryRegister::setPrimaryForType(int32_t type, int32_t addressKind)
{
    if (fixed)
        return;
    clear();
    switch (type) {
    case kTypeChar: add(charInHl ? kRegisterHL : kRegisterA); break;
    case kTypeInt:
    case kTypeUnsigned: add(kRegisterHL); break;
    case kTypeLong:
    case kTypeUnsignedLong:
    case kTypeFloat:
        // DE is entered first, so the walk starts there: one-byte steps give E, D, C, B and
        // two-byte steps give DE, BC.
        add(kRegisterDE);
        add(kRegisterBC);
        break;
    case kTypeVoid: add(addressKind); break;
    default: reportCodegenError(kMsgNoPrimaryRegister); break;
    }
}

int32_t PrimaryRegister::nextRegister(int n)
{
    if (count == 0)
        return kRegisterNone;
    const RegisterEntry& entry = entries[current];
    int32_t result;
    if (n < entry.size) {
        result = (position % 2 == 0) ? entry.low : entry.high;
        position = static_cast<int16_t>(position + entry.size / 2);
    } else if (n == entry.size) {
        result = entry.kind;
        position = static_cast<int16_t>(position + entry.size);
    } else {
        // A request wider than the entry restarts the walk and names the whole entry: four bytes
        // asked at the start of a long give DE. The reference still means the entry that was
        // current before the reset.
        current = 0;
        position = 0;
        return entry.kind;
    }
    if (position >= entry.size) {
        current = static_cast<int16_t>((current + 1) % count);
        position = 0;
    }
    return result;
}

int32_t PrimaryRegister::nextRegisterKind() const
{
    return count > 0 ? entries[current].kind : kRegisterNone;
}

// The upper half of the value: BC for a long, H for HL, and A itself for a char in A, which has no
// halves.
int32_t PrimaryRegister::highPartRegister() const
{
    if (count == 2)
        return entries[1].kind;
    if (count == 0)
        return kRegisterNone;
    return entries[0].high != kRegisterNone ? entries[0].high : entries[0].kind;
}

// Compares whole kinds, so a set holding HL does not answer to H or L.
bool PrimaryRegister::holdsKind(int32_t kind) const
{
    for (int i = 0; i < count; ++i)
        if (entries[i].kind == kind)
            return true;
    return false;
}

int32_t registerTypeOf(const object& op)
{
    const bool plain = firstLevel(op.modifier) == kLevelPlain;
    // A char that is not in A counts as an int, which selects HL.
    if (op.type == kTypeChar && plain)
        return op.charInA ? kTypeChar : kTypeInt;
    if (isStaticFunction(op))
        return op.type < kTypeFirstTag ? op.type : kTypeVoid;
    if (op.location == kLocPrimary)
        return (!plain || op.isLvalue) ? kTypeVoid : op.type;
    return (!plain || op.type >= kTypeFirstTag) ? kTypeVoid : op.type;
}

ARegisterCollision analyseCollision(const object& op, const PrimaryRegister& set, bool lvalueBusy)
{
    ARegisterCollision result;
    if (op.location == kLocPrimary) {
        // A busy lvalue collides whatever the set holds; the result then carries no registers.
        if (lvalueBusy && op.isLvalue) {
            result.collides = 1;
            return result;
        }
    } else {
        // Only a function named by its address is reached through registers.
        const bool addressOfFunction = isStaticFunction(op) && !isFunctionPointer(op) &&
                                       !(op.type == kTypeVoid && secondLevel(op.modifier) == kLevelPlain);
        if (!addressOfFunction)
            return result;
    }
    result.charInHl = 0;   // a char in A is held in A
    result.setPrimaryForType(registerTypeOf(op), kRegisterHL);
    for (int i = 0; i < result.count; ++i)
        if (set.holdsKind(result.entries[i].kind))
            result.collides = 1;
    return result;
}

namespace {

// A pending lvalue whose address is in HL is pushed as its value: the
// flush loads that value into the registers of its type (BC:DE for a long
// or a float), which a move made before the flush must not be using.
bool pendingValueLoadMeets(const object& pending, const PrimaryRegister& written)
{
    if (gPendingPush.mode != 0 || pending.location != kLocPrimary || !pending.isLvalue)
        return false;
    // Works on a copy, since the pending operand must stay an lvalue. Without the flag a long
    // selects DE and BC instead of the HL of its address.
    object value = pending;
    value.isLvalue = 0;
    PrimaryRegister loaded;
    loaded.setPrimaryForType(registerTypeOf(value), kRegisterHL);
    for (int i = 0; i < loaded.count; ++i)
        if (written.holdsKind(loaded.entries[i].kind))
            return true;
    return false;
}

// A char value waiting in A is pushed through HL (moved into L, H cleared):
// a move that writes HL before that push would lose what it wrote there.
bool pendingCharPushMeets(const object& pending, const PrimaryRegister& written)
{
    // analyseCollision sees such a char in A alone, so a set of HL would not meet it there.
    return pending.location == kLocPrimary && !pending.isLvalue && pending.charInA && pending.type == kTypeChar &&
           firstLevel(pending.modifier) == kLevelPlain && written.holdsKind(kRegisterHL);
}

}  // namespace

// Copies the written set into itself, so the caller can go on to walk it. A pending operand that
// is the mover itself is not flushed.
PreventRegisterCollision::PreventRegisterCollision(const PrimaryRegister& written, const object* mover)
    : PrimaryRegister(written)
{
    const object* pending = gPendingPush.operand;
    if (pending && pending != mover &&
        (analyseCollision(*pending, written, false).collides || pendingValueLoadMeets(*pending, written) ||
         pendingCharPushMeets(*pending, written))) {
        if (mover)
            flushPendingPushBeside(*mover);
        else
            flushPendingPush();
    }
}
