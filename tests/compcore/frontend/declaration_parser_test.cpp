// The front of a declaration: type words, the qualifiers on the declared
// function's attributes, storage classes and their errors, the const rules,
// the missing-storage-word warning, where local declarations end, and the
// placement of functions by memory class.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/asm/asm_tables.h"
#include "compcore/base/qn_string.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/origins.h"
#include "compcore/frontend/declaration_parser.h"
#include "compcore/frontend/declaration_specifiers.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/type_specifier.h"
#include "compcore/input/line_supplier.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/limits_file.h"
#include "compcore/tables/tag_tables.h"
#include "platform/services/shell_settings.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Flags = std::array<uint8_t, 3>;

// The mark the declarators leave in the second attribute byte when they read
// a function declarator.
constexpr uint8_t kFunctionSeenMark = 0x20;

class DeclarationParserTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        selection_ = gCacheSelection;
        freshTables();
    }
    // Compile tables as a new compile has them, with the caches bound.
    void freshTables()
    {
        releaseCompileTables();
        gLimitSym = 400;
        initCompilerTables();
        clearErrorList();
        gOriginContainer.clear();
        // The declarators allocate what the declarations define: root
        // variables below 0xD000, constants from 0x9000, and a battery-backed
        // area below 0xC000 for the tests that give one.
        gCacheSelection.rootVariables = boundCache(kRootVariablesCache, 0xCFFF);
        gCacheSelection.rootConstants = boundCache(kRootConstantsCache, 0x9000);
        boundCache(kBatteryBackedCache, 0xBFFF);
        gCacheSelection.batteryBacked = gCacheSelection.rootVariables;
        // Function definitions compile their code from 0x4000 through the
        // line assembler.
        gCacheSelection.rootCode = boundCache(kRootCodeCache, 0x4000);
        gCurrentCodeCache = gCacheSelection.rootCode;
        selectAssemblerTables();
        if (!gStringTable)
            initQnStrings();
        std::memcpy(savedDefaults_, gDefaultFunctionFlags, sizeof savedDefaults_);
        std::memset(gDefaultFunctionFlags, 0, sizeof gDefaultFunctionFlags);
        std::memset(gDeclaredFunctionFlags, 0, sizeof gDeclaredFunctionFlags);
        std::memset(gFunctionFlags, 0, sizeof gFunctionFlags);
    }
    void TearDown() override
    {
        gCacheSelection = selection_;
        std::memcpy(gDefaultFunctionFlags, savedDefaults_, sizeof savedDefaults_);
        gProgramRunKind = 0;
        gTargetCpuFlag = 0;
        gCompileWithBios = 0;
        gInputState = kInputProgram;
        gStorageClassWarning = 0;
        gBiosCompileFlag = 0;
        gWatchScopeOnly = 0;
        gAnymemThreshold = kDefaultAnymemThreshold;
        for (EmitCache* cache : gEmitCacheTable)
            if (cache)
                cache->unbind();
        gOriginContainer.clear();
        releaseCompileTables();
        InputTest::TearDown();
    }

    // Parses the lines at file level (1) or inside a function (0).
    int16_t parse(std::vector<std::string> lines, int16_t topLevel)
    {
        setLines(std::move(lines));
        readLogicalLine();
        return parseDeclaration(topLevel);
    }
    // The kind the declarators give a symbol of the storage class: a local
    // without storage word takes the default class (auto), and a file-level
    // static is stored as a local static is.
    static uint8_t symbolKind(int16_t storage)
    {
        if (storage == kStorageLocalDefault)
            return kStorageAuto;
        if (storage == kStorageFileStatic)
            return kStorageLocalStatic;
        return static_cast<uint8_t>(storage);
    }
    // The symbol a declaration defined, local first.
    static const symbol* declaredSymbol(const char* name)
    {
        if (const symbol* local = lookupSymbol(name, 0, gLocalSymbols))
            return local;
        return lookupSymbol(name, 0, gGlobalSymbols);
    }
    // The cache, bound to an origin of 0x1000 bytes at the address.
    static EmitCache* boundCache(int kind, uint16_t address)
    {
        EmitCache* const cache = gEmitCacheTable[kind];
        const int32_t index = gOriginContainer.append();
        OriginDirective& directive = gOriginContainer[static_cast<uint32_t>(index)];
        directive.start = makeAddr24(0, address);
        directive.cache = cache;
        directive.size = 0x1000;
        cache->setBinding(static_cast<uint32_t>(index));
        cache->rebase(makeAddr24(0, address));
        return cache;
    }
    // The qualifiers' attributes, without the mark the declarators set when
    // they read a function declarator.
    static Flags declared()
    {
        return {gDeclaredFunctionFlags[0], static_cast<uint8_t>(gDeclaredFunctionFlags[1] & ~kFunctionSeenMark),
                gDeclaredFunctionFlags[2]};
    }
    // The messages listed since the test started, as numbers of their texts.
    static std::vector<std::string> listedTexts(std::vector<unsigned> numbers)
    {
        std::vector<std::string> texts;
        for (unsigned number : numbers)
            texts.push_back(text(number));
        return texts;
    }
    // A separate battery-backed variable area, as a "#rvarorg ... batterybacked"
    // origin makes.
    static void giveBatteryBackedArea() { gCacheSelection.batteryBacked = gEmitCacheTable[kBatteryBackedCache]; }

private:
    CacheSelection selection_{};
    uint8_t savedDefaults_[3] = {};
};

TEST_F(DeclarationParserTest, TypeWordsGiveTheirCodes)
{
    struct Case {
        const char* text;
        int16_t type;
        const char* rest;
    };
    const Case cases[] = {
        {"char c", kTypeChar, " c"},
        {"unsigned char c", kTypeChar, " c"},
        {"int i", kTypeInt, " i"},
        {"short s", kTypeInt, "s"},
        {"short int s", kTypeInt, " s"},
        {"unsigned short int u", kTypeUnsigned, " u"},
        {"unsigned short u", kTypeUnsigned, "u"},
        {"unsigned int u", kTypeUnsigned, " u"},
        {"unsigned u", kTypeUnsigned, "u"},
        {"long int l", kTypeLong, " l"},
        {"long l", kTypeLong, "l"},
        {"unsigned long int l", kTypeUnsignedLong, " l"},
        {"float f", kTypeFloat, " f"},
        {"double d", kTypeFloat, " d"},
        {"void f()", kTypeVoid, " f()"},
        {"  int i", kTypeInt, " i"},
        // "signed" is no type word (said, then passed over): alone it is
        // int, as in C; words that merely begin with a type word are none.
        {"signed s", kTypeInt, "s"},
        {"signed char c", kTypeChar, " c"},
        {"signed long l", kTypeLong, "l"},
        {"integer i", 0, "integer i"},
        {"chars c", 0, "chars c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setText(c.text);
        EXPECT_EQ(parseTypeSpecifier(), c.type);
        EXPECT_EQ(rest(), c.rest);
    }
}

TEST_F(DeclarationParserTest, TagSpecifiersGiveTheTagsCodeAndEnumerationsInt)
{
    char name[] = "point";
    const int16_t point = declareTag(0, name);
    ASSERT_GE(point, kFirstTagCode);
    setText("struct point p");
    EXPECT_EQ(parseTypeSpecifier(), point);
    setText("enum colour { red, green } c");
    EXPECT_EQ(parseTypeSpecifier(), kTypeInt);
}

TEST_F(DeclarationParserTest, QualifiersSetTheDeclaredFunctionsAttributes)
{
    struct Case {
        const char* text;
        Flags start;
        Flags expected;
        std::vector<unsigned> messages;
    };
    const Case cases[] = {
        {"Typed int f();", {0, 0, 0}, {0x40, 0, 0}, {}},
        {"firsttime int f();", {0, 0, 0}, {0x80, 0, 0}, {}},
        {"debug int f();", {0, 0, 0}, {0x30, 0, 0}, {}},
        {"nodebug int f();", {0x30, 0, 0}, {0, 0, 0}, {}},
        {"step int f();", {0, 0, 0}, {0x10, 0, 0}, {}},
        {"rst int f();", {0, 0, 0}, {0x10, 0, 0}, {}},
        {"nostep int f();", {0x30, 0, 0}, {0x20, 0, 0}, {}},
        {"norst int f();", {0x30, 0, 0}, {0x20, 0, 0}, {}},
        {"useix int f();", {0, 0, 0}, {0, 0x08, 0}, {}},
        {"nouseix int f();", {0, 0x08, 0}, {0, 0, 0}, {}},
        {"interrupt reti f();", {0, 0, 0}, {0, 1, 0}, {}},
        {"interrupt ret f();", {0, 0, 0}, {0, 2, 0}, {}},
        {"interrupt f();", {0, 0, 0}, {0, 2, 0}, {}},
        {"interrupt retn f();", {0, 0, 0}, {0, 3, 0}, {}},
        // Cofunctions use IX; the declarator reads the instance count into
        // bits 6-11 ("[4]" gives 4, none 1).
        {"cofunc int f[4]();", {0, 0, 0}, {0, 0x08, 0x01}, {}},
        {"scofunc int f();", {0, 0, 0}, {0, 0x48, 0x10}, {}},
        {"cofunc nouseix int f();", {0, 0, 0}, {0, 0x48, 0x00}, {3000}},
        {"size int f();", {0, 0, 0}, {0, 0x10, 0}, {}},
        {"speed int f();", {0, 0x10, 0}, {0, 0, 0}, {}},
        {"volatile int v;", {0, 0, 0}, {0, 0, 0}, {}},
        {"root debug\n  size int f();", {0, 0, 0}, {0x30, 0x10, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearErrorList();
        // Cofunctions exist on the maker's CPU only.
        gTargetCpuFlag = std::strstr(c.text, "cofunc") ? 1 : 0;
        std::memcpy(gDeclaredFunctionFlags, c.start.data(), 3);
        std::vector<std::string> lines;
        std::string text = c.text;
        for (size_t at; (at = text.find('\n')) != std::string::npos; text.erase(0, at + 1))
            lines.push_back(text.substr(0, at));
        lines.push_back(text);
        EXPECT_EQ(parse(lines, 1), 1);
        EXPECT_EQ(declared(), c.expected);
        EXPECT_EQ(messages(), listedTexts(c.messages));
    }
}

TEST_F(DeclarationParserTest, AnInterruptFunctionWithoutTypeIsIntAndRetnIsReadOnlyForTheZ180)
{
    gTargetCpuFlag = 0;
    EXPECT_EQ(parse({"interrupt retn isr();"}, 1), 1);
    EXPECT_EQ(declared()[1] & 0x07, 3);
    // No type word: the function is an int, not an error.
    EXPECT_TRUE(messages().empty());

    // The maker's CPU has no "retn": the word is left for the declarators.
    gTargetCpuFlag = 1;
    std::memset(gDeclaredFunctionFlags, 0, sizeof gDeclaredFunctionFlags);
    parse({"interrupt retn isr();"}, 1);
    EXPECT_EQ(declared()[1] & 0x07, 2);
}

TEST_F(DeclarationParserTest, DebugIsIgnoredInACompileWithoutDebuggingSupport)
{
    gProgramRunKind = 1;
    for (const char* text : {"debug int f();", "nodebug int f();"}) {
        SCOPED_TRACE(text);
        gDeclaredFunctionFlags[0] = 0x30;
        parse({text}, 1);
        EXPECT_EQ(declared()[0] & 0x30, 0);
    }
}

TEST_F(DeclarationParserTest, AWatchCompileTakesUseixFromTheStoppedFunction)
{
    gTempCompileMode = 1;
    for (const uint8_t useix : {0, 1}) {
        SCOPED_TRACE(useix);
        gWatchScopeUseix = useix;
        gDeclaredFunctionFlags[1] = useix ? 0 : kFunctionUseIxBit;
        parse({"int f();"}, 1);
        EXPECT_EQ((declared()[1] & kFunctionUseIxBit) != 0, useix == 1);
        // An explicit word still wins.
        parse({"nouseix int f();"}, 1);
        EXPECT_EQ(declared()[1] & kFunctionUseIxBit, 0);
    }
    gTempCompileMode = 0;
    gWatchScopeUseix = 0;
}

TEST_F(DeclarationParserTest, StorageWordsGiveTheClassHandedToTheDeclarators)
{
    struct Case {
        const char* text;
        int16_t topLevel;
        bool batteryArea;
        int16_t storage;
        int16_t battery;
        uint8_t sharing;
        std::vector<unsigned> messages;
    };
    const Case cases[] = {
        {"int x;", 1, false, kStorageFileDefault, 0, 0, {}},
        {"extern int x;", 1, false, kStorageExtern, 0, 0, {}},
        {"static int x;", 1, false, kStorageFileStatic, 0, 0, {}},
        {"typedef int t;", 1, false, kStorageTypedef, 0, 0, {}},
        {"register int x;", 1, false, kStorageFileDefault, 0, 0, {526}},
        {"auto int x;", 1, false, kStorageFileDefault, 0, 0, {525}},
        {"int x;", 0, false, kStorageLocalDefault, 0, 0, {}},
        {"static int x;", 0, false, kStorageLocalStatic, 0, 0, {}},
        {"typedef int t;", 0, false, kStorageLocalTypedef, 0, 0, {}},
        {"register int r;", 0, false, kStorageRegister, 0, 0, {}},
        {"auto int a;", 0, false, kStorageAuto, 0, 0, {}},
        {"extern int e;", 0, false, kStorageExtern, 0, 0, {}},
        {"shared int s;", 1, false, kStorageFileDefault, 0, 1, {}},
        {"protected int p;", 1, false, kStorageFileDefault, 1, 2, {}},
        // Without a battery-backed area "bbram" is only a warning.
        {"bbram int b;", 0, false, kStorageLocalDefault, 0, 0, {578}},
        {"bbram int b;", 0, true, kStorageLocalStatic, 1, 0, {}},
        {"bbram int b;", 1, true, kStorageFileStatic, 1, 0, {}},
        {"auto bbram int b;", 0, true, kStorageAuto, 0, 0, {2140}},
        // The later word wins.
        {"bbram auto int b;", 0, true, kStorageAuto, 1, 0, {}},
        // At file level "auto" is ignored, so "bbram" still applies.
        {"auto bbram int b;", 1, true, kStorageFileStatic, 1, 0, {525}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.topLevel ? " at file level" : " in a function"));
        freshTables();
        if (c.batteryArea)
            giveBatteryBackedArea();
        else
            gCacheSelection.batteryBacked = gCacheSelection.rootVariables;
        const ADDR24 batteryStart = gCacheSelection.batteryBacked->current();
        EXPECT_EQ(parse({c.text}, c.topLevel), 1);
        const std::string text = c.text;
        const std::string name = text.substr(text.size() - 2, 1);
        const symbol* entry = declaredSymbol(name.c_str());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->kind, symbolKind(c.storage));
        EXPECT_EQ(entry->typeCode, kTypeInt);
        // A battery-backed static takes its room in the battery-backed area
        // (an auto lives in the frame whatever the word).
        if (c.batteryArea) {
            EXPECT_EQ(!(gCacheSelection.batteryBacked->current() == batteryStart),
                      c.battery == 1 && c.storage != kStorageAuto);
        }
        EXPECT_EQ(gDeclaredSharing, c.sharing);
        EXPECT_EQ(messages(), listedTexts(c.messages));
    }
}

TEST_F(DeclarationParserTest, ConstRulesAndTheImplicitInt)
{
    struct Case {
        const char* text;
        int16_t topLevel;
        const char* name;
        std::vector<unsigned> messages;
    };
    const Case cases[] = {
        // A const object without initial value draws 549 from the declarators.
        {"const int x;", 1, "x", {549}},
        {"int const x;", 1, "x", {549}},
        // The first error of a declaration is its one message.
        {"const int const x;", 1, "x", {560}},
        // Const on an auto is refused by the declarators (without a type
        // word the declaration's front refuses it first).
        {"const auto x;", 0, "x", {564}},
        {"auto const x;", 0, "x", {564}},
        {"const auto int x;", 0, "x", {564}},
        // A file-level declaration with neither type nor storage word (the
        // functions are checked by their messages alone).
        {"static s;", 1, "s", {}},
        {"main() { }", 1, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        freshTables();
        EXPECT_EQ(parse({c.text}, c.topLevel), 1);
        if (c.name) {
            const symbol* entry = declaredSymbol(c.name);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->typeCode, kTypeInt);
        }
        EXPECT_EQ(messages(), listedTexts(c.messages));
    }
    // Const on a function is refused by the declarators, with the
    // declaration to write instead.
    freshTables();
    parse({"const f();"}, 1);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("write 'f(...)'"), std::string::npos) << messages()[0];
    parse({"const int const x;"}, 1);
    EXPECT_NE(gDeclarator.modifier & kDerivationConstBit, 0u);
}

TEST_F(DeclarationParserTest, AMissingStorageWordIsWarnedOnlyUnderAllItsConditions)
{
    struct Case {
        const char* name;
        const char* text;
        int16_t topLevel;
        uint8_t withBios;
        uint16_t input;
        uint8_t setting;
        uint16_t temp;
        bool cofunction;
        bool warned;
    };
    const Case cases[] = {
        {"all conditions", "int x;", 0, 1, kInputProgram, 1, 0, false, true},
        {"library code", "int x;", 0, 0, kInputBodies, 1, 0, false, true},
        {"library header", "int x;", 0, 0, kInputHeaders, 1, 0, false, true},
        {"the program without the BIOS", "int x;", 0, 0, kInputProgram, 1, 0, false, false},
        {"setting off", "int x;", 0, 1, kInputProgram, 0, 0, false, false},
        {"a storage word", "static int x;", 0, 1, kInputProgram, 1, 0, false, false},
        {"at file level", "int x;", 1, 1, kInputProgram, 1, 0, false, false},
        {"in a cofunction", "int x;", 0, 1, kInputProgram, 1, 0, true, false},
        {"a watch compile", "int x;", 0, 1, kInputProgram, 1, 1, false, false},
        {"no type", "Typed x;", 0, 1, kInputProgram, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshTables();
        gCompileWithBios = c.withBios;
        gStorageClassWarning = c.setting;
        gTempCompileMode = c.temp;
        gFunctionFlags[1] = c.cofunction ? 0x40 : 0;
        setLines({c.text});
        readLogicalLine();
        gInputState = c.input;
        parseDeclaration(c.topLevel);
        gTempCompileMode = 0;
        EXPECT_EQ(messages(), listedTexts(c.warned ? std::vector<unsigned>{561} : std::vector<unsigned>{}));
    }
}

TEST_F(DeclarationParserTest, LocalDeclarationsEndAtTheFirstStatement)
{
    EXPECT_EQ(parse({"int a;", "  static char b;", "x = 1;"}, 0), 1);
    EXPECT_EQ(rest(), "x = 1;");
    EXPECT_NE(declaredSymbol("a"), nullptr);
    EXPECT_NE(declaredSymbol("b"), nullptr);
    EXPECT_TRUE(messages().empty());

    EXPECT_EQ(parse({"x = 1;"}, 0), 0);
    EXPECT_EQ(rest(), "x = 1;");
    EXPECT_EQ(declaredSymbol("x"), nullptr);

    // A body without statements ends at its "}".
    EXPECT_EQ(parse({"}"}, 0), 0);
    EXPECT_EQ(rest(), "}");
}

TEST_F(DeclarationParserTest, ATypedefNameGivesTheTypeAndAnyOtherNameEndsTheDeclarations)
{
    ASSERT_NE(defineSymbol("word", 0, kTypeUnsigned, 0, kStorageTypedef, nullptr, 0), nullptr);
    ASSERT_NE(defineSymbol("count", 0, kTypeInt, 0, kStorageFileDefault, nullptr, 0), nullptr);
    EXPECT_EQ(parse({"word w;", "count = 1;"}, 0), 1);
    const symbol* w = declaredSymbol("w");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->typeCode, kTypeUnsigned);
    EXPECT_EQ(rest(), "count = 1;");

    // At file level a name that is no typedef is the declarator of an int.
    clearErrorList();
    EXPECT_EQ(parse({"count2();"}, 1), 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(rest(), "");
}

class PlacementTest : public DeclarationParserTest {
protected:
    // The root code at the offset, in an origin of the size.
    static void rootCodeAt(uint16_t offset, int32_t size)
    {
        EmitCache* const code = gEmitCacheTable[kRootCodeCache];
        gCacheSelection.rootCode = code;
        const int32_t index = gOriginContainer.append();
        OriginDirective& directive = gOriginContainer[static_cast<uint32_t>(index)];
        directive.start = makeAddr24(0, 0);
        directive.cache = code;
        directive.size = size;
        code->setBinding(static_cast<uint32_t>(index));
        code->rebase(makeAddr24(0, offset));
    }
    static bool xmemAfter(const char* text)
    {
        setLines({});
        ownTextFor(text);
        gDeclaredFunctionFlags[0] = 0;
        EXPECT_EQ(applyMemoryQualifier(), 1) << text;
        return (gDeclaredFunctionFlags[0] & kFunctionXmemBit) != 0;
    }
    static void ownTextFor(const char* text)
    {
        static std::string own;
        own = text;
        setLineStart(&own[0]);
        gLineMap = nullptr;
        gColumnMap = nullptr;
    }
};

TEST_F(PlacementTest, AnymemTakesXmemOnlyWhenTheThresholdNoLongerFitsInRoot)
{
    rootCodeAt(0x1000, 0x3000);
    EXPECT_FALSE(xmemAfter("anymem 0x2000"));   // exactly fits
    EXPECT_EQ(gDeclaredPlacement, kPlaceAnymem);
    EXPECT_TRUE(xmemAfter("anymem 0x2001"));
    EXPECT_FALSE(xmemAfter("root"));
    EXPECT_EQ(gDeclaredPlacement, kPlaceRoot);
    EXPECT_TRUE(xmemAfter("xmem"));
    // The largest threshold means "always xmem", even with an empty root.
    rootCodeAt(0, 0xFFFF);
    EXPECT_TRUE(xmemAfter("anymem 0x10000"));
    EXPECT_FALSE(xmemAfter("anymem 0xFFFF"));
    EXPECT_TRUE(messages().empty());
}

TEST_F(PlacementTest, TheBiosAndWatchCodeStayInRoot)
{
    rootCodeAt(0x1000, 0x3000);
    gBiosCompileFlag = 1;
    EXPECT_FALSE(xmemAfter("anymem 0x2001"));
    EXPECT_TRUE(xmemAfter("xmem"));
    gBiosCompileFlag = 0;
    gWatchScopeOnly = 1;
    EXPECT_FALSE(xmemAfter("xmem"));
    EXPECT_FALSE(xmemAfter("anymem 0x2001"));
}

TEST_F(PlacementTest, AMemoryWordBeforeAFunctionPlacesIt)
{
    rootCodeAt(0x1000, 0x3000);
    EXPECT_EQ(parse({"xmem int f();"}, 1), 1);
    EXPECT_EQ(gDeclaredPlacement, kPlaceXmem);
    EXPECT_NE(gDeclaredFunctionFlags[0] & kFunctionXmemBit, 0);
    EXPECT_EQ(parse({"int g();"}, 1), 1);
    EXPECT_EQ(gDeclaredPlacement, kPlaceAnymem);
    EXPECT_EQ(parse({"anymem 0x10001 int h();"}, 1), 1);
    EXPECT_EQ(messages(), listedTexts({2012}));
}

}  // namespace
