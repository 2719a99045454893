// C's four name spaces kept apart: statement labels; structure, union and
// enumeration tags; the members of each structure or union; the ordinary
// identifiers (variables, functions, typedef names, enumeration constants).
// Each case shares one name between two kinds (at file level, as a local, as
// a parameter) and uses it every way (read, write, address, call, goto,
// sizeof, member access); the program runs on both CPUs and every case must
// return what the C means. The expected values were worked by hand and
// checked with a host C compiler (the sizes are the target's: int 2, long 4,
// no padding).
#include "tests/compcore/driver/generated_program_run.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kResultArea = 0xB000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;

// One clash. "$" in the texts becomes the case's own suffix, so that the
// cases of one program do not meet. `before` stands at file level before the
// function "int t$(int k)" whose body is `body`, `after` after it; the
// function is called with each k and must return the value beside it.
struct Case {
    const char* what;
    const char* before;
    const char* body;
    const char* after;
    std::vector<std::pair<int, int>> calls;
};

const Case kCases[] = {
    // A label and an ordinary identifier.
    {"label and global int, forward goto", "int error$;",
     "{ error$ = 5; if (k) goto error$; error$ = 150;\n"
     "error$: if (error$ < 100) return error$; return 1; }",
     "", {{1, 5}, {0, 1}}},
    {"label and global long, label before its use", "long retries$;",
     "{ retries$ = 0;\nretries$: retries$ = retries$ + 70000L; if (--k > 0) goto retries$;\n"
     "  return (int)(retries$ / 1000L); }",
     "", {{3, 210}}},
    {"labels and enumeration constants", "enum state$ { IDLE$, RUN$ = 3, STOP$ };",
     "{ int s; s = IDLE$;\nIDLE$: if (k-- > 0) { s = RUN$; goto RUN$; }\n  return s * 10 + STOP$;\n"
     "RUN$: s = s + STOP$; goto IDLE$; }",
     "", {{2, 74}, {0, 4}}},
    {"label and local variable", "",
     "{ int done$; int i; done$ = 0;\n  for (i = 1; i <= k; i++) if (i == 3) goto done$;\n"
     "done$: done$ = i; return done$ * 2; }",
     "", {{5, 6}, {1, 4}}},
    {"label and parameter", "",
     "{ int r; r = 0;\nk: r = r + k; if (--k > 0) goto k;\n  return r; }", "", {{4, 10}}},
    {"label and function defined before, called and taken as a pointer",
     "int triple$(int x) { return x * 3; }",
     "{ int (*f)(); f = triple$; if (k) goto triple$; k = 5;\ntriple$: return triple$(k + 1) + f(1); }", "",
     {{2, 12}, {0, 21}}},
    {"label and function defined after", "int twice$(int x);",
     "{ goto twice$; k = 99;\ntwice$: return twice$(k) + 1; }", "int twice$(int x) { return x * 2; }",
     {{4, 9}}},
    {"label and global structure, member access", "struct pt$ { int x; int y; } pos$;",
     "{ pos$.x = k; pos$.y = 2 * k; if (k > 100) goto pos$;\npos$: return pos$.x + pos$.y; }", "", {{5, 15}}},
    {"labels and a tag and members", "struct node$ { int node$; int next$; } v$;",
     "{ v$.node$ = k; goto next$;\nnode$: return v$.node$ * 3 + sizeof(struct node$);\n"
     "next$: v$.next$ = 1; goto node$; }",
     "", {{4, 16}}},
    {"label and global long: address and sizeof", "long big$; long *pb$;",
     "{ pb$ = &big$; big$ = 7; goto big$;\nbig$: return (pb$ == &big$) * 100 + sizeof big$ + (int)*pb$ * 10; }", "",
     {{0, 174}}},
    {"label and typedef name", "typedef int count$;",
     "{ count$ n; n = k;\ncount$: if (n < 10) { n = n * 2; goto count$; }\n  return n + sizeof(count$); }", "",
     {{3, 14}}},
    {"label and a global defined after the function", "extern int late$;",
     "{ late$ = k; goto late$;\nlate$: return late$ + 1; }", "int late$;", {{8, 9}}},
    // A tag and an ordinary identifier.
    {"structure tag and its variable", "struct s$ { int a; long b; } s$;",
     "{ struct s$ *p; p = &s$; p->a = k; s$.b = 2;\n"
     "  return s$.a + (int)p->b + sizeof(struct s$) * 10 + sizeof s$; }",
     "", {{1, 69}}},
    {"typedef named like its tag", "typedef struct pair$ { int lo; int hi; } pair$;",
     "{ pair$ p; struct pair$ *q; q = &p; q->hi = k; p.lo = 3; return p.hi * 10 + q->lo; }", "", {{4, 43}}},
    {"enumeration tag named like its constant", "enum col$ { red$, col$ = 5 }; enum col$ c$;",
     "{ c$ = col$; return c$ + k + red$; }", "", {{1, 6}}},
    {"structure tag and function", "struct area$ { int w; int h; };\n"
     "int area$(struct area$ *r) { return r->w * r->h; }",
     "{ struct area$ r; r.w = k; r.h = 3; return area$(&r); }", "", {{5, 15}}},
    {"structure tag and parameter, member and local",
     "struct box$ { int v; };\nint pb$(int box$) { struct box$ b; int v; b.v = box$; v = 2; return b.v * v; }",
     "{ return pb$(k); }", "", {{7, 14}}},
    {"union tag and its variable", "union u$ { long l; int i[2]; } u$;",
     "{ u$.l = 0x00050003L; return u$.i[0] + u$.i[1] * k + sizeof(union u$); }", "", {{2, 17}}},
    // A member and an ordinary identifier or another structure's member.
    {"member named like a global and a parameter", "int x$; struct { int x$; int k; } p$;",
     "{ x$ = 4; p$.x$ = 3; p$.k = k; return p$.x$ * 100 + x$ * 10 + p$.k; }", "", {{2, 342}}},
    {"one member name at two offsets",
     "struct a$ { int p; int q; long r; }; struct b$ { long r; int q; };\nstruct a$ va$; struct b$ vb$;",
     "{ struct b$ *pb; pb = &vb$; va$.q = k; va$.r = 70000L; pb->q = 5; vb$.r = 3;\n"
     "  return va$.q + pb->q * 10 + (int)(va$.r / 1000L) + (int)vb$.r * 100\n"
     "    + (int)((char *)&vb$.q - (char *)&vb$) * 1000; }",
     "", {{1, 4421}}},
    {"member named like its tag and an enumeration constant",
     "enum { len$ = 7 }; struct len$ { int len$; char buf[len$]; } m$;",
     "{ m$.len$ = len$ + k; return m$.len$ + sizeof m$ + sizeof(struct len$); }", "", {{1, 26}}},
    {"member named like a function and a label", "int get$(int v) { return v + 1; }\nstruct { int get$; } g$;",
     "{ g$.get$ = get$(k); goto get$;\nget$: return g$.get$ * 2; }", "", {{3, 8}}},
    {"member named like a typedef name", "typedef long word$; struct { word$ word$; int n; } w$;",
     "{ w$.word$ = 100000L; w$.n = k; return (int)(w$.word$ / 1000L) + w$.n + sizeof w$; }", "", {{2, 108}}},
    {"members of the same name nested", "struct in$ { int a$; }; struct out$ { int b$; struct in$ a$; } o$;",
     "{ struct out$ *p; p = &o$; o$.a$.a$ = k; p->b$ = 1; return p->a$.a$ * 10 + o$.b$; }", "", {{4, 41}}},
    // Ordinary identifiers in nested scopes.
    {"parameter and local hide an enumeration constant",
     "enum { lim$ = 10 };\nint p$(int lim$) { return lim$ * 2; }\nint lim2$(void) { return lim$; }",
     "{ int lim$; lim$ = k + 1; return lim$ * 100 + p$(k) + lim2$(); }", "", {{3, 416}}},
    {"parameter and local hide a function",
     "int f$(int x) { return x + 100; }\nint g$(int f$) { return f$ * 2; }\n"
     "int h$(int k) { int f$; f$ = k; return f$ + 1; }",
     "{ return f$(k) + g$(k) + h$(k); }", "", {{1, 105}}},
};

std::string substitute(const char* text, int n)
{
    std::string out;
    for (const char* p = text; *p; ++p)
        out += *p == '$' ? "_" + std::to_string(n) : std::string(1, *p);
    return out;
}

std::vector<uint8_t> word(int value)
{
    const auto v = static_cast<uint16_t>(value);
    return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
}

struct Matrix {
    std::string program;
    std::vector<ExpectedBytes> expected;
};

Matrix matrix()
{
    Matrix m;
    std::string body;
    uint16_t offset = 0;
    int n = 0;
    for (const Case& c : kCases) {
        m.program += "/* " + std::string(c.what) + " */\n" + substitute(c.before, n) + "\n" +
                     substitute("int t$(int k)\n", n) + substitute(c.body, n) + "\n" + substitute(c.after, n) + "\n";
        for (const auto& [k, value] : c.calls) {
            body += "    *out++ = " + substitute("t$(", n) + std::to_string(k) + ");\n";
            m.expected.push_back({std::string(c.what) + ", k = " + std::to_string(k), offset, word(value)});
            offset = static_cast<uint16_t>(offset + 2);
        }
        ++n;
    }
    m.program += "int *out;\nint main()\n{\n    out = (int *)0xB000;\n" + body + "    return 0;\n}\n";
    return m;
}

struct Builds {
    static std::string rowName(int) { return "names"; }
    static std::string rowDescription(int) { return "name spaces"; }
};
using BuildCase = TableCase<Builds>;

class NameSpacesRunTest : public GeneratedProgramTest, public testing::WithParamInterface<BuildCase> {};

TEST_P(NameSpacesRunTest, EveryKindOfNameKeepsItsOwnMeaningBesideTheOthers)
{
    const Matrix m = matrix();
    folder_.addFile("names.c", m.program);
    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean("names.c", GetParam().cpu, GetParam().ideSettings, lines)) << m.program;
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit("names.c", simulator, kRamStart, kRamEnd, kStepLimit));
    EXPECT_EQ(countWrongResults(simulator, kResultArea, m.expected, "value"), 0) << "of " << m.expected.size();
}

std::vector<BuildCase> builds()
{
    return {{0, kMakerCpu, true}, {0, kZ180Cpu, true}};
}

INSTANTIATE_TEST_SUITE_P(NameSpaces, NameSpacesRunTest, testing::ValuesIn(builds()), tableCaseName<Builds>);

}  // namespace
