// Declarators, declarator lists with their storage, initial data in the root
// constants, and the parameter lists, read from texts.
#include "tests/compcore/frontend/declaration_fixture.h"

#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/frontend/declarators.h"
#include "compcore/frontend/declare_list.h"
#include "compcore/driver/map_file.h"
#include "compcore/frontend/parameter_lists.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/symbol_attributes.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/tag_tables.h"

#include <cstring>

namespace {

using Numbers = std::vector<unsigned>;

// Feeds declaration texts to the declarator, declaration list and parameter list parsers and
// checks what they leave behind: the fields of gDeclarator, the symbols, the bytes in the root
// constants and the message numbers. Some tests call a parser directly after source(), others go
// through declare() and look the symbol up with find(). The parsers work on shared globals, so a
// test sets the base modifier and clears the error list before a parse whose result it compares.
// In the level strings 1 is an array, 2 a pointer and 3 a function.
class DeclaratorsTest : public DeclarationTest {};

TEST_F(DeclaratorsTest, DeclaratorLevelsDimensionsAndSizes)
{
    struct Case {
        const char* text;
        int16_t type;
        // "*a[10]" reads "12", an array of pointers, while "(*p)[10]" reads "21", a pointer to an
        // array.
        const char* levels;            // kinds from the name outward
        std::vector<int16_t> dims;
        int16_t size;
        int16_t baseSize;
        Numbers messages;
    };
    // The size stops at the first pointer: "(*q[3])[4]" is three pointers of 2 bytes, 6 in total,
    // although the 4 is still listed in dims. At most seven levels are kept, so the eighth
    // dimension or star is dropped with a message. A size that does not fit is held at 0x7FFF: 300
    // * 300 * 2 is 180000. A dimension out of range is replaced too, 40000 by 32767 and -1 by 1,
    // and parsing goes on.
    const Case cases[] = {
        {"*a[10]", 2, "12", {10}, 20, 2, {}},
        {"(*p)[10]", 2, "21", {10}, 2, 2, {}},
        {"(*q[3])[4]", 4, "121", {3, 4}, 6, 2, {}},
        {"m[2][3]", 4, "11", {2, 3}, 24, 4, {}},
        {"s[]", 1, "1", {0}, 0, 1, {}},
        {"a[1][2][1][2][1][2][2]", 2, "1111111", {1, 2, 1, 2, 1, 2, 2}, 32, 2, {}},
        {"a[1][2][1][2][1][2][2][5]", 2, "1111111", {1, 2, 1, 2, 1, 2, 2}, 32, 2, {444}},
        {"x[300][300]", 2, "11", {300, 300}, 0x7FFF, 2, {545}},
        {"l[10000]", 4, "1", {10000}, 0x7FFF, 4, {545}},
        {"v[40000]", 1, "1", {32767}, 32767, 1, {544}},
        {"v[-1]", 1, "1", {1}, 1, 1, {544}},
        {"********p", 2, "2222222", {}, 2, 2, {416}},
        {"(*fp)(int)", 2, "23", {}, 2, 2, {2195}},
        {"*const cp", 1, "2", {}, 2, 2, {}},
        {"v[4", 1, "1", {4}, 4, 1, {2007}},
        {"(*w", 1, "2", {}, 2, 2, {2006}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearErrorList();
        // The parser puts its levels on top of what modifier and typedefSymbol already hold, so a
        // value left from the case before would show up as extra levels.
        gDeclarator.modifier = 0;
        gDeclarator.typedefSymbol = nullptr;
        source(c.text);
        EXPECT_EQ(parseDeclarator(c.type, true), kNoFunctionDeclarator);
        EXPECT_EQ(levels(gDeclarator.modifier), c.levels);
        EXPECT_EQ(std::vector<int16_t>(gDeclarator.dims, gDeclarator.dims + gDeclarator.dimCount), c.dims);
        EXPECT_EQ(gDeclarator.size, c.size);
        EXPECT_EQ(gDeclarator.baseSize, c.baseSize);
        EXPECT_EQ(numbers(), c.messages);
    }
}

TEST_F(DeclaratorsTest, ConstBitsAndFunctionDeclaratorKinds)
{
    // A const pointer is const itself; a const base type is const below it.
    source("*const cp");
    parseDeclarator(1, true);
    // A level takes four bits, with the one nearest the name lowest: 0x6 is the pointer kind 2
    // plus the const bit 4.
    EXPECT_EQ(gDeclarator.modifier & 0xF, 0x6u);
    gDeclarator.modifier = kDerivationConstBit;
    source("*pc");
    parseDeclarator(1, true);
    // The const of the base type has moved up one level to make room for the pointer: 2 for a
    // plain pointer, 4 above it for the const type it points to.
    EXPECT_EQ(gDeclarator.modifier, 0x42u);
    gDeclarator.modifier = kDerivationConstBit;
    source("ca[2]");
    parseDeclarator(1, true);
    // An array of const elements is marked const on its own level as well, so the low digit is 1 +
    // 4 = 5, with the base type's 4 above it.
    EXPECT_EQ(gDeclarator.modifier, 0x45u);

    struct Case {
        const char* text;
        int16_t kind;
        const char* rest;
    };
    // An empty list is consumed together with its ")", but when something stands between the
    // parentheses the parser stops right after the "(" and leaves the list to the parameter
    // parsers. "void" and "..." count as a list here.
    const Case cases[] = {
        {"f();", kFunctionEmptyList, ";"},
        {"f(int a);", kFunctionListFollows, "int a);"},
        {"f(a, b)", kFunctionListFollows, "a, b)"},
        {"f(...)", kFunctionListFollows, "...)"},
        {"*f(void)", kFunctionListFollows, "void)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        gDeclarator.modifier = 0;
        source(c.text);
        EXPECT_EQ(parseDeclarator(2, true), c.kind);
        // Leading blanks do not matter. A new case must leave some text unread, since substr
        // throws when find_first_not_of finds nothing.
        EXPECT_EQ(rest().substr(rest().find_first_not_of(' ')), c.rest);
    }
    EXPECT_TRUE(messages().empty()) << messages()[0];

    // A pointer to a function with parameter types: said once, and the
    // list passed over.
    gDeclarator.modifier = 0;
    source("(*f)(int, long);");
    EXPECT_EQ(parseDeclarator(2, true), kNoFunctionDeclarator);
    EXPECT_EQ(rest(), ";");
    EXPECT_EQ(numbers(), (Numbers{2195}));
    clearErrorList();

    // A const function is refused, and so is an array of functions.
    gDeclarator.modifier = kDerivationConstBit;
    source("g()");
    EXPECT_EQ(parseDeclarator(2, true), kFunctionEmptyList);
    gDeclarator.modifier = 0;
    source("a[3]()");
    parseDeclarator(2, true);
    // Both texts are parsed against one error list, so the order counts: 2187 comes from the const
    // function g, 2009 from the array of functions a.
    EXPECT_EQ(numbers(), (Numbers{2187, 2009}));
}

TEST_F(DeclaratorsTest, TypedefLevelsLieBelowTheDeclaratorsOwn)
{
    // T is an array of three and P a pointer. A name's own levels come first and the typedef's
    // follow, so "P y[4]" is an array of pointers and "T *z" a pointer to an array.
    declare("typedef int T[3]; typedef char *P;");
    ASSERT_TRUE(messages().empty()) << messages()[0];
    declare("T x[2]; P y[4]; T *z;");
    EXPECT_TRUE(messages().empty()) << messages()[0];

    const symbol* x = find("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(levels(x->modifier), "11");
    EXPECT_EQ(x->dimensions()[0], 2);
    EXPECT_EQ(x->dimensions()[1], 3);
    EXPECT_EQ(levels(find("y")->modifier), "12");
    EXPECT_EQ(levels(find("z")->modifier), "21");
    // A pointer level has no dimension, so the first one stored for z is the 3 from T.
    EXPECT_EQ(find("z")->dimensions()[0], 3);

    // The size of x: read again as a declarator with the typedef below it.
    gDeclarator.modifier = find("T")->modifier;
    // The modifier holds just the kinds of the levels; the dimension 3 has to come from the
    // typedef's symbol. With it the size is 2 * 3 * 2 = 12.
    gDeclarator.typedefSymbol = find("T");
    source("x2[2]");
    parseDeclarator(2, true);
    EXPECT_EQ(gDeclarator.size, 12);
}

TEST_F(DeclaratorsTest, TypeNamesHaveNoNameAndKeepTheDeclaratorsState)
{
    gDeclarator.modifier = 0;
    // Without a name, "*[4]" is still an array of four pointers, 4 * 2 = 8 bytes, and the ")" that
    // ends the type name is left for the caller.
    source("*[4])");
    EXPECT_EQ(parseTypeName(1), kNoFunctionDeclarator);
    EXPECT_EQ(levels(gDeclarator.modifier), "12");
    EXPECT_EQ(gDeclarator.size, 8);
    EXPECT_EQ(rest(), ")");

    gDeclarator.modifier = 0;
    // Here the parentheses group the star and do not open a parameter list: the result is one
    // pointer of 2 bytes to an array.
    source("(*)[4])");
    parseTypeName(4);
    EXPECT_EQ(levels(gDeclarator.modifier), "21");
    EXPECT_EQ(gDeclarator.size, 2);
    EXPECT_EQ(gDeclarator.name[0], 0);
    EXPECT_TRUE(messages().empty()) << messages()[0];
}

TEST_F(DeclaratorsTest, FunctionPointersAtFileLevel)
{
    // A parameter type list is not read: said once, the pointer declared.
    declare("int (*fp)(int);");
    EXPECT_EQ(numbers(), (Numbers{2195}));
    EXPECT_NE(find("fp"), nullptr);

    clearErrorList();
    declare("int (*fq)();");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    const symbol* fq = find("fq");
    ASSERT_NE(fq, nullptr);
    // Kind 1 is a file-level variable with storage; below, an extern that is merely declared has
    // 252, a parameter 2 and an initialised local static 3.
    EXPECT_EQ(fq->kind, 1);
    EXPECT_EQ(levels(fq->modifier), "23");
    EXPECT_NE(fq->address.offset, 0);
}

// The initial bytes at each symbol's address, the dimensions taken from the
// initialiser, and the diagnostics.
TEST_F(DeclaratorsTest, InitialDataInTheRootConstants)
{
    struct Case {
        const char* text;
        const char* name;
        Bytes bytes;
        int dimension;            // of the first level, -1 none
        Numbers messages;
    };
    // Values are stored low byte first and without padding: 70000 is 0x11170 and gives 70 11 01
    // 00, and the struct of char, int and long takes 1 + 2 + 4 = 7 bytes. Missing values are
    // filled with zeros. An open dimension is counted from the initialiser: "abc" with its ending
    // zero makes 4, and three values in rows of two make 2 rows.
    const Case cases[] = {
        {"const char s[]=\"abc\";", "s", {0x61, 0x62, 0x63, 0}, 4, {}},
        {"const char t[3]=\"abc\";", "t", {0x61, 0x62, 0x63}, 3, {566}},
        {"const char u[2]=\"abc\";", "u", {0x61, 0x62, 0}, 2, {424}},
        {"const char w[5]=\"ab\";", "w", {0x61, 0x62, 0, 0, 0}, 5, {}},
        {"const int a[3]={1,2};", "a", {1, 0, 2, 0, 0, 0}, 3, {}},
        {"const int b[]={1,2};", "b", {1, 0, 2, 0}, 2, {}},
        {"const int c[]={1,2,};", "c", {1, 0, 2, 0}, 2, {}},
        {"const struct {char c; int i; long l;} s={1,2,3};", "s", {1, 2, 0, 3, 0, 0, 0}, -1, {}},
        {"const struct {char c; int i; long l;} s={1};", "s", {1, 0, 0, 0, 0, 0, 0}, -1, {}},
        {"const int m[2][2]={{1},{2,3}};", "m", {1, 0, 0, 0, 2, 0, 3, 0}, 2, {}},
        {"const char n[][3]={\"ab\",\"cd\"};", "n", {0x61, 0x62, 0, 0x63, 0x64, 0}, 2, {}},
        // Inner braces may be left out: the elements fill the rows in order.
        {"const int r[2][2]={1,2,3};", "r", {1, 0, 2, 0, 3, 0, 0, 0}, 2, {}},
        {"const int q[][2]={1,2,3};", "q", {1, 0, 2, 0, 3, 0, 0, 0}, 2, {}},
        {"const long l=70000;", "l", {0x70, 0x11, 0x01, 0x00}, -1, {}},
        {"const char k=0x141;", "k", {0x41}, -1, {}},
        {"int i=5;", "i", {5, 0}, -1, {548}},
        {"const int e;", "e", {}, -1, {549}},
        {"const int d[2]={1,2,3};", "d", {1, 0, 2, 0}, 2, {492, 2051}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearErrorList();
        // Taken before the declaration, because the data is expected to begin exactly where the
        // root constants stood at that moment.
        const ADDR24 start = gCacheSelection.rootConstants->current();
        declare(c.text);
        const symbol* entry = find(c.name);
        ASSERT_NE(entry, nullptr);
        // The const without an initial value has no bytes to compare, so its address is not
        // checked.
        if (!c.bytes.empty()) {
            EXPECT_EQ(show(entry->address), show(start));
            EXPECT_EQ(constantsFrom(start), c.bytes);
        }
        if (c.dimension >= 0) {
            EXPECT_EQ(entry->dimensions()[0], c.dimension);
        }
        EXPECT_EQ(numbers(), c.messages);
        leaveFunction();
        // Names such as s and l come back in later cases, so the symbols of one case must be gone
        // before the next is declared.
        clearGlobalSymbols();
        clearGlobalTags();
    }
}

TEST_F(DeclaratorsTest, AnInitialisedUnionTakesItsWholeSize)
{
    // The value fills the first member, the char, and the rest of the union is padded up to the
    // long's 4 bytes. Without the padding the next constant would start inside the union.
    declare("const union {char c; long l;} u={5}; const int after=7;");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    const symbol* u = find("u");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(constantsFrom(u->address), (Bytes{5, 0, 0, 0, 7, 0}));
    EXPECT_EQ(find("after")->address.offset, u->address.offset + 4);

    // Inside a struct and an array as well.
    const ADDR24 start = gCacheSelection.rootConstants->current();
    declare("const struct {union {char c; int i;} v; char z;} s[2]={{1,2},{3,4}};");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    // An element is 3 bytes, 2 for the union and 1 for z. The union has no braces of its own, so
    // it takes one value, and the next goes to z: {1,2} becomes 1, 0, 2.
    EXPECT_EQ(constantsFrom(start), (Bytes{1, 0, 2, 3, 0, 4}));
}

TEST_F(DeclaratorsTest, AddressesAndRunTimeValuesAsInitialisers)
{
    declare("int x; int *p=&x;");
    // As with "int i=5" above, 548 is for a variable that has an initial value but is not const.
    // The pointer q further down is const itself and draws no message.
    EXPECT_EQ(numbers(), (Numbers{548, 565}));
    const symbol* x = find("x");
    const symbol* p = find("p");
    ASSERT_NE(p, nullptr);
    const uint16_t address = x->address.offset;
    // The constant holds the 16-bit offset of x, low byte first.
    EXPECT_EQ(constantsFrom(p->address), (Bytes{static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)}));

    // An extern's address is patched in when the variable is defined.
    clearErrorList();
    declare("extern int y; int * const q=&y; int y;");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    reportUndefinedLabels(1);   // the file-level scope ends
    const symbol* y = find("y");
    const symbol* q = find("q");
    // The definition that follows the extern gives y kind 1 and a real address, which q must then
    // contain.
    EXPECT_EQ(y->kind, 1);
    EXPECT_NE(y->address.offset, 0);
    EXPECT_EQ(constantsFrom(q->address),
              (Bytes{static_cast<uint8_t>(y->address.offset), static_cast<uint8_t>(y->address.offset >> 8)}));

    // A frame variable's address is no constant: it is computed at run time
    // (662, which reads as 546).
    clearErrorList();
    declare("int f; static int * const r=&f;", true);
    EXPECT_EQ(numbers(), Numbers{546});
}

TEST_F(DeclaratorsTest, StaticStorageAndTheSymbolsAttributes)
{
    // With no current file record the symbols get an empty file name, which is checked below.
    gCurrentFileRecord = nullptr;
    declare("int a; int b; long c;");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    const symbol* a = find("a");
    const symbol* b = find("b");
    const symbol* c = find("c");
    // Root variables are allocated downward from the origin's top.
    EXPECT_EQ(b->address.offset + 2, a->address.offset);
    // A new variable lies below the one before by its own size: b is 2 bytes under a, and the long
    // c is 4 bytes under b.
    EXPECT_EQ(c->address.offset + 4, b->address.offset);
    EXPECT_LE(a->address.offset, 0xCFFF);
    EXPECT_EQ(a->kind, 1);
    EXPECT_TRUE(a->flags & kAttrDefinedHere);
    EXPECT_TRUE(a->flags & kAttrNoInitialiser);
    // The map list keeps the order of declaration, and at file level its entries point to the
    // symbols themselves.
    ASSERT_EQ(gMapSymbolList.size(), 3u);
    EXPECT_EQ(gMapSymbolList[0].entry, find("a"));
    EXPECT_EQ(gMapSymbolList[1].entry, find("b"));
    EXPECT_EQ(gMapSymbolList[2].entry, find("c"));
    EXPECT_STREQ(a->file, "");

    const symbol* i = nullptr;
    declare("const int ci=1; extern int e;");
    i = find("ci");
    EXPECT_FALSE(i->flags & kAttrNoInitialiser);
    EXPECT_EQ(find("e")->kind, 252);
    EXPECT_FALSE(find("e")->flags & kAttrDefinedHere);
    // An extern has no storage of its own, so its offset stays 0 until a definition follows.
    EXPECT_EQ(find("e")->address.offset, 0);

    struct Case {
        const char* text;
        bool local;
        Numbers messages;
    };
    // Leaving out "shared" on the second declaration of z gives 532, while repeating it for sp is
    // accepted. The cases marked local are declared as inside a function, where shared, a long in
    // a register and a const auto are each reported.
    const Case cases[] = {
        {"shared int z; extern int z;", false, {532}},
        {"shared int *sp; extern shared int *sp;", false, {}},
        {"shared int li;", true, {413}},
        {"register long r;", true, {411}},
        {"register int ri;", true, {}},
        {"int v[];", false, {415}},
        {"void nothing;", false, {410, 415}},
        // The value alone is passed over: the declaration ends at its ";".
        {"int li2 = 1; int after;", true, {412}},
        {"auto const int ca;", true, {564}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        clearErrorList();
        declare(k.text, k.local);
        EXPECT_EQ(numbers(), k.messages);
        leaveFunction();
    }
    // Read after the last leaveFunction, so the count outlives the function scopes that the loop
    // has closed.
    EXPECT_EQ(gRegisterLocalBytes, 6);

    // The names after an auto's initial value are declared.
    clearErrorList();
    declare("int li3 = 1, next; int after;", true);
    EXPECT_EQ(numbers(), (Numbers{412}));
    EXPECT_NE(find("next"), nullptr);
    EXPECT_NE(find("after"), nullptr);
    leaveFunction();
}

TEST_F(DeclaratorsTest, AutosTakeFrameOffsetsAndLocalStaticsAMapCopy)
{
    // Frame offsets are counted from the size reached so far, so it must start at 0: i ends at -2,
    // l at -2 - 4 = -6 and p at -6 - 2 = -8.
    gLocalFrameSize = 0;
    declare("int i; long l; char *p;", true);
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(find("i")->value, -2);
    EXPECT_EQ(find("l")->value, -6);
    EXPECT_EQ(find("p")->value, -8);
    EXPECT_EQ(gLocalFrameSize, 8);

    // The name in the map is built from this global, so it has to be set before the static is
    // declared.
    gCurrentFunctionName = "func";
    const ADDR24 start = gCacheSelection.rootConstants->current();
    // Said where the function changes it, if it does.
    declare("static int s = 1;", true);
    EXPECT_TRUE(messages().empty()) << messages()[0];
    const symbol* s = find("s");
    EXPECT_EQ(s->kind, 3);
    EXPECT_EQ(show(s->address), show(start));
    // The three autos above have added nothing to the map; the static is its one entry.
    ASSERT_EQ(gMapSymbolList.size(), 1u);
    EXPECT_EQ(gMapSymbolList[0].name, "func:s");
    // Compared by address and not by pointer, because the map holds a copy of a local static's
    // symbol.
    EXPECT_EQ(gMapSymbolList[0].entry->address.offset, s->address.offset);
}

TEST_F(DeclaratorsTest, ABatteryBackedVariableTakesNoInitialValue)
{
    // The bbram variables are placed in this origin, so it must exist before they are declared.
    // They are allocated downward from 0xBFFF, which puts m, declared first, 2 bytes above n.
    directives({"#rvarorg b 0 0xBFFF 0x100 batterybacked"});
    declare("bbram int k = 1;");
    EXPECT_EQ(numbers(), (Numbers{2161, 548}));

    clearErrorList();
    declare("bbram int m; bbram int n;");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(find("m")->address.offset, find("n")->address.offset + 2);
    EXPECT_LE(find("m")->address.offset, 0xBFFF);
    EXPECT_GT(find("m")->address.offset, 0xBF00);
}

TEST_F(DeclaratorsTest, CofunctionInstanceCounts)
{
    struct Case {
        const char* text;
        uint16_t count;
        Numbers messages;
    };
    // Counts of 4 and 62 are accepted, while 0 and the values from 63 up give 2162 and fall back
    // to one instance, the same as no brackets at all.
    const Case cases[] = {
        {"f[4]()", 4, {}}, {"f()", 1, {}},      {"f[62]()", 62, {}},   {"f[0]()", 1, {2162}},
        {"f[63]()", 1, {2162}}, {"f[64]()", 1, {2162}}, {"f[100]()", 1, {2162}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearErrorList();
        gDeclarator.modifier = 0;
        // Tells the parser that brackets before the "()" are an instance count and not a
        // dimension. That is why the level string is a plain "3" and the 2009 for an array of
        // functions, seen with "a[3]()" above, does not appear.
        setDeclaredInstanceCount(kInstancePending);
        source(c.text);
        EXPECT_EQ(parseDeclarator(2, true), kFunctionEmptyList);
        EXPECT_EQ(declaredInstanceCount(), c.count);
        EXPECT_EQ(levels(gDeclarator.modifier), "3");
        EXPECT_EQ(numbers(), c.messages);
    }
}

TEST_F(DeclaratorsTest, PrototypeParameters)
{
    enterFunction();
    struct Case {
        const char* text;
        int16_t result;
        bool unnamed;
        bool variadic;
        Numbers messages;
    };
    // The result tells the kinds of list apart: -1 for an empty one, 0 for one that starts with a
    // bare name, 1 for one ending in "...". Otherwise it is the number of typed parameters plus
    // one, so "int a, char b" gives 3; "void" gives 2.
    const Case cases[] = {
        {"int, char *)", 3, true, false, {}},
        {"void)", 2, false, false, {}},
        {"int a, char b)", 3, false, false, {}},
        {"int a, ...)", 1, false, true, {}},
        {"int a, b)", 2, false, false, {702}},
        {"a, int b)", 0, false, false, {703}},
        {"a, b)", 0, false, false, {}},
        {")", -1, false, false, {}},
        {"const int a)", 2, false, false, {2186}},
        // 492 with "','" reads as 2051's "',' expected.".
        {"int a b)", 2, false, false, {2051, 702}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearErrorList();
        // The names a and b return in nearly every case, and the two flags are globals, so what
        // one case left would falsify the next.
        resetLocalSymbols();
        gUnnamedParameter = 0;
        gVariadicParameters = 0;
        source(c.text);
        EXPECT_EQ(parsePrototypeParameters(), c.result);
        // The closing ")" is left unread, and the caller has to step over it.
        EXPECT_EQ(rest(), ")");
        EXPECT_EQ(gUnnamedParameter != 0, c.unnamed);
        EXPECT_EQ(gVariadicParameters != 0, c.variadic);
        EXPECT_EQ(numbers(), c.messages);
    }

    // Unnamed parameters get generated names; an array decays to a pointer.
    resetLocalSymbols();
    source("int, int a[], char m[2][3])");
    parsePrototypeParameters();
    const symbol* first = gLocalSymbols.lastDefined;
    ASSERT_NE(first, nullptr);
    const symbol* a = find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(levels(a->modifier), "2");
    EXPECT_EQ(a->kind, 2);
    const symbol* m = find("m");
    // Just the outermost array turns into a pointer: m[2][3] becomes a pointer to an array of 3,
    // so the 2 is gone and the first dimension stored is 3.
    EXPECT_EQ(levels(m->modifier), "21");
    EXPECT_EQ(m->dimensions()[0], 3);
    // gDeclarator still describes the last parameter read, m, whose size is now that of a pointer.
    EXPECT_EQ(gDeclarator.size, 2);
}

TEST_F(DeclaratorsTest, UnnamedParametersHaveGeneratedNames)
{
    enterFunction();
    source("int)");
    parsePrototypeParameters();
    const symbol* parameter = gLocalSymbols.lastDefined;
    ASSERT_NE(parameter, nullptr);
    // Only the prefix is compared; the rest of the generated name is left open.
    EXPECT_EQ(std::strncmp(parameter->name, "___", 3), 0);
    EXPECT_EQ(parameter->kind, 2);
}

TEST_F(DeclaratorsTest, OldStyleParameterDeclarations)
{
    enterFunction();
    // The list holds bare names, so the first parser returns 0 and the types come from the
    // declarations after the ")". Here c is declared without being in the list, which gives 414.
    source("a, b) long a; char *b; long c; {");
    EXPECT_EQ(parsePrototypeParameters(), 0);
    ASSERT_EQ(*gSourceCursor, ')');
    // The old-style parser expects to start behind the ")", which the first parser has left in
    // place.
    ++gSourceCursor;
    EXPECT_EQ(parseOldStyleParameterDeclarations(), 1);
    EXPECT_EQ(rest(), "{");
    EXPECT_EQ(numbers(), Numbers{414});
    EXPECT_EQ(find("a")->typeCode, 4);
    EXPECT_EQ(levels(find("b")->modifier), "2");
    EXPECT_EQ(find("b")->typeCode, 1);

    clearErrorList();
    resetLocalSymbols();
    source("a) {");
    parsePrototypeParameters();
    ++gSourceCursor;
    // No declarations stand before the "{", so the result is 0 and the missing type of a is
    // reported as 2135. The brace stays unread for the function body.
    EXPECT_EQ(parseOldStyleParameterDeclarations(), 0);
    EXPECT_EQ(numbers(), Numbers{2135});
    EXPECT_EQ(rest(), "{");
}

TEST_F(DeclaratorsTest, AFunctionDeclaratorGoesToTheFunctionCompiler)
{
    // A body makes the list end; a prototype lets it go on.
    EXPECT_EQ(declare("int f(int q) { }"), kDeclaredFunctionBody);
    // (This fixture gives the function compiler no fresh compile state, so
    // what the body's compile lists depends on the tests before; function
    // bodies are tested in whole compiles.)
    clearErrorList();
    // Called directly, so that the list starts at a name with no type word before it; this has a
    // result of its own besides the message 517.
    source("x;");
    EXPECT_EQ(declareList(2, 1, kDeclareFileLevel, 1, 0), kDeclaredWithoutType);
    EXPECT_EQ(numbers(), Numbers{517});
    clearErrorList();
    declare("int g(int), h;");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_NE(find("h"), nullptr);
}

TEST_F(DeclaratorsTest, AtLengthInInlineAssemblyIsTheDeclaratorsSize)
{
    declare("int a[10]; long b[2][3];");
    ASSERT_TRUE(messages().empty()) << messages()[0];
    // The address cancels out in "a - a", which leaves the size alone in the word: 10 * 2 = 20 for
    // a and 2 * 3 * 4 = 24 for b.
    EXPECT_EQ(assemble({"dw a - a + @LENGTH, b - b + @LENGTH"}), (Bytes{20, 0, 24, 0}));
    // Each line starts without a symbol: one named on an earlier line is not
    // measured (it may be a local of a function compiled since).
    EXPECT_EQ(assemble({"dw a - a", "dw @LENGTH"}), (Bytes{0, 0}));
    // On its own line @LENGTH has no symbol to measure, so it counts as 0 and gives 2167.
    EXPECT_EQ(numbers(), Numbers{2167});
}

}  // namespace
