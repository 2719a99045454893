// Structure, union and enumeration specifiers: member layout, tag
// references and definitions, enumeration constants.
#include "tests/compcore/frontend/declaration_fixture.h"

#include "compcore/frontend/declarators.h"
#include "compcore/frontend/tag_specifiers.h"
#include "compcore/frontend/type_specifier.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/tag_tables.h"

#include <cstring>

namespace {

using Numbers = std::vector<unsigned>;

// Feeds C source fragments to parseTypeSpecifier and checks the type code it returns, the tag and
// member tables it fills, the text it leaves unread and the message numbers it raises. Tags and
// messages persist from one fragment to the next within a test, so later fragments can refer to
// earlier tags, and the error list is cleared before messages are counted again.
class TagSpecifiersTest : public DeclarationTest {
protected:
    // The member's symbol of the tag (the member name and the tag's code).
    static symbol* member(const char* name, int16_t tag)
    {
        char unique[48] = {};
        std::strcpy(unique, name);
        makeUniqueName(unique, static_cast<uint16_t>(tag));
        // Local symbols are searched first, so the same helper serves tags defined inside a
        // function and at file level; null means neither table has the member.
        symbol* entry = lookupSymbol(unique, 1, gLocalSymbols);
        return entry ? entry : lookupSymbol(unique, 1, gGlobalSymbols);
    }
    int16_t specifier(const std::string& text)
    {
        source(text);
        return parseTypeSpecifier();
    }
};

TEST_F(TagSpecifiersTest, MembersFollowEachOtherAndUnionsOverlay)
{
    source("struct s {char c; int i; long l;} x;");
    const int16_t s = parseTypeSpecifier();
    ASSERT_GE(s, kFirstTagCode);
    // Members are packed without padding: char 1 + int 2 + long 4 = 7, which puts i at 1 and l at
    // 3.
    EXPECT_EQ(getTagSize(s), 7);
    EXPECT_TRUE(isTagComplete(s));
    EXPECT_EQ(member("c", s)->value, 0);
    EXPECT_EQ(member("i", s)->value, 1);
    EXPECT_EQ(member("l", s)->value, 3);
    EXPECT_EQ(member("l", s)->kind, 255);
    // Parsing stops right behind the closing brace, leaving the declarator for the caller.
    EXPECT_EQ(rest(), " x;");

    source("union u {char c; int i; long l;}");
    const int16_t u = parseTypeSpecifier();
    EXPECT_EQ(getTagSize(u), 4);
    for (const char* name : {"c", "i", "l"})
        EXPECT_EQ(member(name, u)->value, 0) << name;
    // The member chain in declaration order.
    int32_t cursor = -1;
    std::vector<std::string> names;
    // The cursor starts at -1 and each call moves it on; null ends the chain.
    while (symbol* entry = nextTagMember(u, cursor))
        names.push_back(entry->name);
    EXPECT_EQ(names.size(), 3u);
    // The chain holds the unique names, so the member name is followed by an underscore and more.
    EXPECT_EQ(names[0].substr(0, 2), "c_");

    // Two tags with a member x give two symbols.
    EXPECT_NE(member("x", specifier("struct a {int x;}")), nullptr);
    EXPECT_NE(member("x", specifier("struct b {long y; char x;}")), nullptr);
    EXPECT_NE(member("x", findTag("a")), member("x", findTag("b")));
    EXPECT_EQ(member("x", findTag("b"))->value, 4);
    // The streamed messages()[0] is evaluated only when the check fails, so an empty list is never
    // indexed.
    EXPECT_TRUE(messages().empty()) << messages()[0];

    // Arrays, pointers and shared members.
    const int16_t v = specifier("struct v {char n[3][2]; shared int *p, q;}");
    // n takes 3 * 2 = 6 bytes, p is a 2-byte pointer at 6 and q an int at 8, giving 10.
    EXPECT_EQ(getTagSize(v), 10);
    EXPECT_EQ(member("q", v)->value, 8);
    EXPECT_EQ((member("p", v)->flags >> 2) & 3, 1);
    EXPECT_EQ(member("n", v)->dimensions()[1], 2);
}

TEST_F(TagSpecifiersTest, SelfReferenceAndIncompleteMembers)
{
    // A pointer to the still incomplete tag is allowed because its size is known: 2 + 2 = 4.
    const int16_t node = specifier("struct node {struct node *next; int v;}");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(getTagSize(node), 4);

    const int16_t bad = specifier("struct bad {int a; struct bad inner; struct bad list[2]; int b;}");
    // One message for each member of incomplete type. Both are dropped and take no space, so b
    // follows a directly at 2.
    EXPECT_EQ(numbers(), (Numbers{422, 422}));
    EXPECT_EQ(getTagSize(bad), 4);
    EXPECT_EQ(member("inner", bad), nullptr);
    EXPECT_EQ(member("b", bad)->value, 2);
}

TEST_F(TagSpecifiersTest, TagReferencesAndTheirErrors)
{
    struct Case {
        const char* text;
        bool tagCode;     // the answer is the named tag's code
        Numbers messages;
    };
    specifier("enum e {E1}");
    specifier("union un {int i;}");
    specifier("struct st {int i;}");
    ASSERT_TRUE(messages().empty()) << messages()[0];
    const Case cases[] = {
        {"struct st x", true, {}},
        // Named before its definition: said, and known from then on.
        {"struct later x", true, {2217}},
        {"struct e x", true, {567}},
        {"union st x", true, {567}},
        {"struct st {int j;}", true, {491}},
        {"struct {int i; undefinedtype x;}", false, {421}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearErrorList();
        const int16_t code = specifier(c.text);
        EXPECT_EQ(numbers(), c.messages);
        if (c.tagCode) {
            // This shows only that some tag code came back, even after an error; the exact tag is
            // compared further down for "struct e".
            EXPECT_GE(code, kFirstTagCode);
        } else {
            EXPECT_EQ(code, -1);
        }
    }
    // The wrong kind names the tag and both kinds; the enum's code answers.
    clearErrorList();
    EXPECT_EQ(specifier("struct e x"), findTag("e"));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("e is a enum tag, not a struct tag"), std::string::npos) << messages()[0];

    // A typedef name is a member type.
    clearErrorList();
    declare("typedef long L;");
    const int16_t t = specifier("struct t {L a; L *b;}");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    // The typedef resolves to long: 4 bytes for a plus 2 for the pointer b.
    EXPECT_EQ(getTagSize(t), 6);
}

TEST_F(TagSpecifiersTest, AMemberDefinedTwiceIsNamedAsWritten)
{
    for (const char* text : {"struct two {int a; int a;}", "struct mixed {int a; long a;}"}) {
        SCOPED_TRACE(text);
        clearErrorList();
        specifier(text);
        EXPECT_EQ(numbers(), Numbers{491});
        ASSERT_EQ(messages().size(), 1u);
        // The quote right after the a proves that the message shows the written name, not the
        // unique one with its suffix.
        EXPECT_NE(messages()[0].find("'a' is defined twice"), std::string::npos) << messages()[0];
    }
}

TEST_F(TagSpecifiersTest, EnumerationConstants)
{
    // An enum yields type code 2 rather than a tag code, and the trailing comma is accepted
    // without a message.
    EXPECT_EQ(specifier("enum {A, B=5, C,} x"), 2);
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(rest(), " x");
    const symbol* c = find("C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(find("A")->value, 0);
    EXPECT_EQ(find("B")->value, 5);
    // A constant without a value is one more than the one before it: 5 + 1.
    EXPECT_EQ(c->value, 6);
    EXPECT_EQ(c->kind, 9);
    EXPECT_EQ(c->typeCode, 2);
    EXPECT_EQ(c->modifier, kDerivationConstBit);

    struct Case {
        const char* text;
        Numbers messages;
    };
    // Order matters for the colour cases: the first defines the tag, the second is then a
    // redefinition, and the last a valid reference.
    const Case cases[] = {
        {"enum {BIG=70000}", {572}},
        {"enum {D E}", {569}},
        {"enum {=1}", {570}},
        {"enum {F", {569}},
        {"enum nope x", {568}},
        {"enum colour {RED}", {}},
        {"enum colour {GREEN}", {491}},
        {"enum colour x", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        clearErrorList();
        // The answer stays 2 even when the enumeration is malformed or its tag unknown.
        EXPECT_EQ(specifier(k.text), 2);
        EXPECT_EQ(numbers(), k.messages);
    }
    // The value is cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(find("BIG")->value, 4464);
    specifier("struct sx {int i;}");
    clearErrorList();
    specifier("enum sx y");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("sx is a struct tag, not a enum tag"), std::string::npos) << messages()[0];
}

TEST_F(TagSpecifiersTest, LocalTagsAndMembersEndWithTheFunction)
{
    enterFunction();
    const int16_t local = specifier("struct inner {int a;}");
    EXPECT_EQ(getTagScope(local), 1);
    // Members of a local tag have kind 253, where those at file level have 255; enumeration
    // constants likewise have 8 instead of 9.
    EXPECT_EQ(member("a", local)->kind, 253);
    specifier("enum {LOCAL1}");
    EXPECT_EQ(find("LOCAL1")->kind, 8);
    leaveFunction();
    // Leaving the function removes both the tag and the constant, so neither name can be found any
    // more.
    EXPECT_EQ(findTag("inner"), -1);
    EXPECT_EQ(find("LOCAL1"), nullptr);
}

}  // namespace
