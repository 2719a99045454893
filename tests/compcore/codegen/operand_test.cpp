// The operand record's queries, the builder's sizes and the address of a
// memory operand.
#include "tests/compcore/codegen/move_fixture.h"

#include "compcore/codegen/emission.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/frontend/function_state.h"
#include "compcore/tables/tag_tables.h"

#include <cstring>

namespace {

using OperandTest = MoveTest;

// A modifier packs one declarator level into each four bits, with the outermost level lowest. A
// pointer to a function is therefore kPointer | kFunction << 4, and a two-dimensional array is
// kArray | kArray << 4.
constexpr uint32_t kArray = kLevelArray;
constexpr uint32_t kPointer = kLevelPointer;
constexpr uint32_t kFunction = kLevelFunction;

int32_t floatBits(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The label's pending uses in the scope that holds it, oldest first.
std::vector<const QnFixupItem*> usesOf(const char* name)
{
    std::vector<const QnFixupItem*> uses;
    const QnFixupRec* record = labelRecordOf(name);
    // The walk starts at the record's head and puts each item in front of those already collected,
    // which reverses the list. A name without a record gives an empty vector, so callers check the
    // size before they index.
    for (auto* node = record ? record->head() : nullptr; node; node = node->next)
        uses.insert(uses.begin(), node->item);
    return uses;
}

TEST_F(OperandTest, SizesAndTypesFollowWhereTheOperandIsAndItsDeclarators)
{
    object c = MakeObject(kTypeChar, 0, kLocGlobal, true);
    EXPECT_EQ(storedOperandSize(c), 1);
    c.location = kLocPrimary;
    EXPECT_EQ(storedOperandSize(c), 1);
    c.location = kLocStack;
    // A push moves a whole register pair, so a one-byte char takes two bytes once it is on the
    // stack.
    EXPECT_EQ(storedOperandSize(c), 2);

    MakeObject a(define("a", kTypeInt, kArray, 0, kKindGlobal, {10}));
    EXPECT_EQ(operandSize(a, 0), 2);
    // The level argument changes the type but not the size here: level 0 of the array gives void
    // and levels 1 and 2 give int, while the size is 2 at both levels tested.
    EXPECT_EQ(operandSize(a, 1), 2);
    EXPECT_EQ(operandType(a, 0), kTypeVoid);
    EXPECT_EQ(operandType(a, 1), kTypeInt);
    EXPECT_EQ(operandType(a, 2), kTypeInt);

    MakeObject b(define("b", kTypeInt, kArray | kArray << 4, 0, kKindGlobal, {3, 4}));
    // Stepping through b[3][4] moves by one row, and a row is 4 ints of 2 bytes, so the element
    // size is 8 and the dimension 3 plays no part. A pointer steps by what it points to, and an
    // operand without declarators has element size 0.
    EXPECT_EQ(elementSize(b), 8);
    MakeObject p(define("p", kTypeLong, kPointer));
    EXPECT_EQ(elementSize(p), 4);
    MakeObject plain(define("n", kTypeInt));
    EXPECT_EQ(elementSize(plain), 0);

    // A string literal's size: the literal marker with one pointer level in
    // front, as the size rule asks of any operand.
    const std::string abc = "abc";
    object literal;
    buildObject(literal, kLocLocalStatic, kTypeChar, kPointer | kArray << 4, &gLiteralLabelSymbol, 0, nullptr, 0, 0);
    literal.literalText = &abc;
    // The size is taken from the literal's text: three characters and the terminating zero make 4.
    EXPECT_EQ(elementSize(literal), 4);
    EXPECT_FALSE(literal.addressable);
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(OperandTest, AnUnsizedDimensionWithoutSymbolIsReported)
{
    object op;
    buildObject(op, kLocPrimary, kTypeInt, kPointer | kArray << 4, nullptr, 0, nullptr, 0, 0);
    // The array level under the pointer needs a dimension, and with a null symbol there is none to
    // read. The returned size is ignored, since only the diagnostic is tested.
    elementSize(op);
    EXPECT_EQ(messages(), Strings{text(450)});
}

TEST_F(OperandTest, DefinedSymbolsCarryTheirOwnSize)
{
    EXPECT_EQ(define("x", kTypeInt, kArray, 0, kKindGlobal, {5})->size, 10);
    EXPECT_EQ(define("i", kTypeInt)->size, 2);
    EXPECT_EQ(define("f", kTypeInt, kFunction)->size, 2);
    char name[] = "point";
    const int16_t tag = declareTag(0, name);
    // The tag gets its size before any symbol uses it, because the symbol sizes follow from it: 6
    // for one struct and 3 * 6 = 18 for the array.
    setTagSize(tag, 6);
    EXPECT_EQ(define("pt", tag)->size, 6);
    EXPECT_EQ(define("pts", tag, kArray, 0, kKindGlobal, {3})->size, 18);
}

TEST_F(OperandTest, TheBuilderCopiesTheSymbolBitsAndTakesAddressabilityFromTheLocation)
{
    // Shared, first-time, cofunction, qualifiers 0x15, internal I/O; bit 13
    // (declared without initialiser) is not an operand's business.
    symbol* entry = define("s", kTypeInt, 0, 0x0004 | 0x0020 | 0x0040 | 0x15 << 7 | 0x4000);
    MakeObject op(entry);
    EXPECT_EQ(op.memoryClass, 1u);
    EXPECT_EQ(op.firstTimeBit, 1u);
    EXPECT_EQ(op.cofunctionBit, 1u);
    // 0x15 is 10101 in binary, so a qualifier field read one bit too high or too low would give a
    // different number.
    EXPECT_EQ(op.qualifierBits, 0x15u);
    EXPECT_EQ(op.internalIo, 1u);
    EXPECT_EQ(op.externalIo, 0u);
    EXPECT_TRUE(op.addressable);
    EXPECT_TRUE(op.isLvalue);
    EXPECT_EQ(op.location, kLocGlobal);

    // Without a symbol the cofunction bits stay, the rest is cleared.
    op.valueNotNeeded = 1;
    // The same record is built again on purpose: only a reused record can show which bits the
    // builder clears and which survive from the symbol s. valueNotNeeded was set just before for
    // the same reason.
    buildObject(op, kLocConstant, kTypeInt, 0, nullptr, 3, nullptr, 0, 0);
    EXPECT_EQ(op.cofunctionBit, 1u);
    EXPECT_EQ(op.firstTimeBit, 1u);
    EXPECT_EQ(op.memoryClass, 0u);
    EXPECT_EQ(op.internalIo, 0u);
    EXPECT_EQ(op.valueNotNeeded, 0u);
    EXPECT_FALSE(op.addressable);

    MakeObject array(define("arr", kTypeChar, kArray, 0, kKindGlobal, {4}));
    // An array name cannot be assigned to, so it is no lvalue even though it lives in memory.
    EXPECT_FALSE(array.isLvalue);
    MakeObject local(define("ls", kTypeInt, 0, 0, 4));
    EXPECT_EQ(local.location, kLocLocalStatic);
}

TEST_F(OperandTest, IxDisplacementNeedsUseIxAndRoomForTheSecondByte)
{
    struct Row {
        int32_t value;
        int32_t expected;
    };
    // An IX displacement is a signed byte, and an int also needs its second byte reached. Offsets
    // from -128 to 125 are accepted in these rows, while 126 and -129 give 0, the answer for an
    // operand that cannot use IX.
    const Row rows[] = {{126, 0}, {125, 125}, {-128, -128}, {-129, 0}, {4, 4}};
    gFunctionFlags[1] = kFunctionUseIxBit;
    for (const Row& row : rows)
        EXPECT_EQ(ixOffsetOf(frameLocal(kTypeInt, row.value)), row.expected) << row.value;
    // The offset 4 was accepted for an int above, so it is the long type that is refused here.
    EXPECT_EQ(ixOffsetOf(frameLocal(kTypeLong, 4)), 0);
    gFunctionFlags[1] = 0;
    EXPECT_EQ(ixOffsetOf(frameLocal(kTypeInt, 4)), 0);
}

TEST_F(OperandTest, StackOffsetAddsTheFrameBiasAndThePushesUnlessTheFrameIsIndirect)
{
    gFrameBias = 6;
    gStackDepth = -4;
    // The depth goes negative as values are pushed, so it is subtracted: 2 + 6 - (-4) = 12. With
    // flag 0x40 set the pushes no longer count, which leaves 2 + 6 = 8.
    EXPECT_EQ(stackOffsetOf(frameLocal(kTypeInt, 2)), 12);
    gFunctionFlags[1] = 0x40;
    EXPECT_EQ(stackOffsetOf(frameLocal(kTypeInt, 2)), 8);
}

TEST_F(OperandTest, ConstantEquality)
{
    struct Row {
        object op;
        bool expected;
    };
    const Row rows[] = {
        {MakeObject(kTypeFloat, 0, kLocConstant, false), true},
        {MakeObject(1), true},
        {MakeObject(ConstantKind::Long, 1), true},
        {MakeObject(2), false},
        {MakeObject(kTypeInt, 0, kLocGlobal, true), false},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        object op = rows[i].op;
        if (op.type == kTypeFloat)
            op.value = floatBits(1.0f);
        else if (op.location == kLocGlobal)
            op.value = 1;
        EXPECT_EQ(isConstantEqual(op, 1.0), rows[i].expected) << i;
    }
}

TEST_F(OperandTest, AnExternIsKnownOnceItsLabelIsDefinedInEitherScope)
{
    MakeObject placed(define("placed", kTypeInt, 0, 0, kKindExtern));
    MakeObject open(define("open", kTypeInt, 0, 0, kKindExtern));
    defineLabel("placed", makeAddr24(0, 0x9000), kFixupGlobal);
    EXPECT_TRUE(isAddressKnown(placed));
    EXPECT_FALSE(isAddressKnown(open));
    // A symbol that is not declared extern counts as known, although no label is defined for it
    // here.
    EXPECT_TRUE(isAddressKnown(MakeObject(define("g", kTypeInt))));
    EXPECT_EQ(resolveOperandAddress(placed, 2, 0).offset, 0x9002);
}

TEST_F(OperandTest, TypeNames)
{
    char name[] = "point";
    const int16_t tag = declareTag(0, name);
    struct Row {
        int32_t type;
        uint32_t modifier;
        const char* expected;
    };
    // Levels are read from the low four bits up, so a pointer followed by a function prints as
    // "int(*)()". A tag type gets the "struct" prefix, and a type number without a name falls back
    // to the number itself.
    const Row rows[] = {
        {kTypeUnsigned, 0, "unsigned int"},
        {kTypeChar, kPointer, "char*"},
        {kTypeInt, kArray, "int[]"},
        {kTypeInt, kPointer | kFunction << 4, "int(*)()"},
        {kTypeFloat, kFunction, "float()"},
        {tag, kPointer, "struct point*"},
        {9, 0, "type 9"},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(typeNameOf(MakeObject(row.type, row.modifier, kLocGlobal, false)), row.expected);
}

TEST_F(OperandTest, AnUnplacedExternIsResolvedThroughAFixupPatchedAtItsDefinition)
{
    MakeObject ext(define("later", kTypeInt, 0, 0, kKindExtern));
    // The code address is taken before the operand is resolved, because the fixup must point at
    // the two bytes emitted right after it, low byte first.
    const ADDR24 operandAt = gCurrentCodeCache->current();
    const ADDR24 answer = resolveOperandAddress(ext, 2, 0);
    emitByte(static_cast<uint8_t>(answer.offset));
    emitByte(static_cast<uint8_t>(answer.offset >> 8));
    const auto uses = usesOf("later");
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0]->flags, 3u);
    EXPECT_EQ(uses[0]->addend, 2);
    EXPECT_EQ(uses[0]->patchAddress, operandAt);

    // The use leaves the local scope for the global one, where the
    // definition finds it.
    reportUndefinedLabels(1);
    defineLabel("later", makeAddr24(0, 0x9100), kFixupGlobal);
    // The patch adds the use's addend to the label: 0x9100 + 2 = 0x9102, stored low byte first as
    // 02 91.
    EXPECT_EQ(code(), bytes({0x02, 0x91}));
}

TEST_F(OperandTest, TheAddressOfAConstantIsReportedOnlyBeforeTheFirstError)
{
    const uint16_t errors = gErrorCount;
    gErrorCount = 0;
    // The offset is just the displacement 4; the constant's value 7 does not enter it. The count
    // is set to 0 first because the message depends on it, and the old count is put back at the
    // end.
    EXPECT_EQ(resolveOperandAddress(MakeObject(7), 4, 0).offset, 4);
    EXPECT_EQ(messages(), Strings{text(635)});
    resolveOperandAddress(MakeObject(7), 0, 0);
    EXPECT_EQ(messages(), Strings{text(635)});
    gErrorCount = errors;
}

TEST_F(OperandTest, AnXmemFunctionWithoutStubUnderNoBouncersWaitsForItsBouncer)
{
    symbol* f = define("xf", kTypeInt, kFunction);
    f->address = makeAddr24(0x12, 0xE100);
    MakeObject op(f);
    op.location = kLocGlobal;

    gNoBouncers = 0;
    // With the setting off, the function's own address comes back unchanged and no stub is
    // requested.
    EXPECT_EQ(resolveOperandAddress(op, 0, 0), makeAddr24(0x12, 0xE100));
    EXPECT_TRUE(gPendingRootStubs.empty());

    // The maker's CPU: on the Z180, which has no long call, the function
    // keeps its root stub whatever the setting says.
    gTargetCpuFlag = 1;
    gNoBouncers = 1;
    // Resolving has three effects here: the function is queued for a root stub, marked as having
    // its address taken, and given a label use that waits for the stub.
    resolveOperandAddress(op, 0, kFixupNoPatch);
    ASSERT_EQ(gPendingRootStubs.size(), 1u);
    EXPECT_EQ(gPendingRootStubs[0], f);
    EXPECT_TRUE(f->refFlags & kSymbolAddressTaken);
    const auto uses = usesOf("xf");
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0]->flags, kFixupRedefinable | kFixupGlobal | kFixupLocal);

    // A function with its stub gives the stub.
    f->stubAddress = makeAddr24(0, 0x4800);
    EXPECT_EQ(resolveOperandAddress(op, 0, 0).offset, 0x4800);
    // The count is still 1, so a function that already has its stub is not queued again.
    EXPECT_EQ(gPendingRootStubs.size(), 1u);
}

}  // namespace
