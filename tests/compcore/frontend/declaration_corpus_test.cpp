// Every prefix of a corpus of declarations is read to its end with
// diagnostics only: the parsers stop at the end of the input.
#include "tests/compcore/frontend/declaration_fixture.h"

#include "compcore/base/exceptions.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/diag/cc_er.h"
#include "compcore/frontend/parameter_lists.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/tag_tables.h"

namespace {

class DeclarationCorpusTest : public DeclarationTest {
protected:
    // Back to empty tables and caches between prefixes.
    void fresh()
    {
        leaveFunction();
        clearGlobalSymbols();
        clearGlobalTags();
        reportUndefinedLabels(7);
        clearErrorList();
        gCacheSelection.rootConstants->setAddress(constants_);
        gCacheSelection.rootVariables->setAddress(variables_);
    }
    ADDR24 constants_ = gNullAddress;
    ADDR24 variables_ = gNullAddress;
};

const char* const kCorpus[] = {
    "struct s {char c; int *p, q[3]; struct s *next; union {long l; char b[4];} u;} x = {1, 0, {1, 2}, 0, {5}};",
    "const int m[2][3] = {{1, 2, 3}, {4, 5}}; const char t[] = \"a\\tb\";",
    "enum colour {RED, GREEN = 5, BLUE,} c; typedef int T[4]; T a[2], *b;",
    "int (*fq)(), f(int a, char *b, ...), g(void), (*fp)(int);",
    "const union {char c; long l;} u = {7}; extern int e; int *const pe = &e; int e;",
};

TEST_F(DeclarationCorpusTest, EveryPrefixEndsWithDiagnosticsOnly)
{
    constants_ = gCacheSelection.rootConstants->current();
    variables_ = gCacheSelection.rootVariables->current();
    for (const char* text : kCorpus) {
        const std::string whole = text;
        for (size_t length = 0; length <= whole.size(); ++length) {
            SCOPED_TRACE(whole.substr(0, length));
            fresh();
            EXPECT_NO_THROW(declare(whole.substr(0, length)));
        }
        // The whole text reads cleanly apart from the non-const warnings
        // (and the function pointer's parameter list, which is not read).
        fresh();
        declare(whole);
        for (const Listed& entry : listed()) {
            if (whole.find("(*fp)(int)") == std::string::npos) {
                EXPECT_NE(entry.kind, kErrorKind) << entry.text;
            }
        }
    }
}

TEST_F(DeclarationCorpusTest, EveryPrefixOfAParameterListEnds)
{
    const std::string whole = "int a, char *b[], long (*c)[2], d, ..., e) long d; char e; {";
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(whole.substr(0, length));
        fresh();
        enterFunction();
        source(whole.substr(0, length));
        EXPECT_NO_THROW({
            parsePrototypeParameters();
            if (*gSourceCursor == ')')
                ++gSourceCursor;
            parseOldStyleParameterDeclarations();
        });
    }
}

}  // namespace
