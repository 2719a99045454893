// The dialect's refusals, compiled whole after the kit's BIOS: every storage
// or qualifier word in every declarator position, every statement form that
// declares, directives the compiler does not know and the C forms it does
// not read. Each mistake gets the messages its row names (number and line)
// and no other; the lines after it use what it declared and compile as if
// the mistake were not there.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/base/holding.h"
#include "compcore/diag/cc_er.h"
#include "compcore/tables/compiler_options.h"
#include "platform/services/resource_strings.h"

#include <cctype>
#include <regex>
#include <string>
#include <vector>

namespace {

// A message a row expects: its number and line.
struct Said {
    unsigned number;
    int line;
};

struct Row {
    std::string program;
    std::vector<Said> said;
};

// Whether a listed text is the numbered message with some arguments.
bool isNumbered(const std::string& text, unsigned number)
{
    char format[1024];
    loadResourceStringInto(number, format, sizeof format);
    std::string pattern;
    for (const char* p = format; *p; ++p) {
        if (*p == '%') {
            while (*p && !std::isalpha(static_cast<unsigned char>(*p)))
                ++p;
            while (*p == 'l')
                ++p;
            pattern += ".*";
            continue;
        }
        if (std::string("\\^$.|?*+()[]{}").find(*p) != std::string::npos)
            pattern += '\\';
        pattern += *p;
    }
    return std::regex_search(text, std::regex(pattern + "$"));
}

// The storage and qualifier words and where each of them is said: by
// position, the message number (0: accepted without one).
enum Position {
    kFileBefore,      // "W int v;" at file level
    kFileAfter,       // "int W v;"
    kFilePointer,     // "int *W v;"
    kLocalBefore,     // the same at the start of a function body
    kLocalAfter,
    kLocalPointer,
    kMemberBefore,    // a member of a structure
    kMemberAfter,
    kMemberPointer,
    kParameterBefore, // a parameter
    kParameterAfter,
    kParameterPointer,
    kResult,          // "W int f()" a function definition
    kCastBefore,      // "(W int)g"
    kCastAfter,       // "(int W)g"
    kCastPointer,     // "*(int *W)&g"
    kPositions,
};

struct Word {
    const char* word;
    unsigned said[kPositions];
};

// 525/526 auto and register at file level; 549 a const object without a
// value; 413 shared and protected on a local or parameter; 564 a parameter
// made const after its '*'.
const Word kWords[] = {
    {"auto", {525, 2188, 2188, 0, 2188, 2188, 2189, 2189, 2188, 2190, 2188, 2188, 525, 2191, 2191, 2191}},
    {"register", {526, 2188, 2188, 0, 2188, 2188, 2189, 2189, 2188, 0, 2188, 2188, 526, 2191, 2191, 2191}},
    {"static", {0, 2188, 2188, 0, 2188, 2188, 2189, 2189, 2188, 2190, 2188, 2188, 0, 2191, 2191, 2191}},
    {"extern", {0, 2188, 2188, 0, 2188, 2188, 2189, 2189, 2188, 2190, 2188, 2188, 0, 2191, 2191, 2191}},
    {"typedef", {0, 2188, 2188, 0, 2188, 2188, 2189, 2189, 2188, 2190, 2188, 2188, 0, 2191, 2191, 2191}},
    {"const", {549, 549, 2184, 0, 0, 0, 2185, 2185, 0, 2186, 2186, 564, 2187, 2191, 2191, 0}},
    {"volatile", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"shared", {0, 2188, 2188, 413, 2188, 2188, 0, 2188, 2188, 413, 2188, 2188, 0, 2191, 2191, 2191}},
    {"protected", {0, 2188, 2188, 413, 2188, 2188, 0, 2188, 2188, 413, 2188, 2188, 0, 2191, 2191, 2191}},
    {"bbram", {0, 2188, 2188, 0, 2188, 2188, 2189, 2189, 2188, 2190, 2188, 2188, 0, 2191, 2191, 2191}},
    {"root", {0, 2188, 2188, 0, 2188, 2188, 2189, 2189, 2188, 2190, 2188, 2188, 0, 2191, 2191, 2191}},
    {"xmem", {0, 2188, 2188, 0, 2188, 2188, 2189, 2189, 2188, 2190, 2188, 2188, 0, 2191, 2191, 2191}},
    {"signed", {2194, 2194, 2194, 2194, 2194, 2194, 2194, 2194, 2194, 2194, 2194, 2194, 2194, 2194, 2194, 2194}},
};

// The program of a word in a position: the line of the word, and uses of
// what it declares on the lines after it.
Row wordRow(const Word& w, Position position)
{
    const std::string word = w.word;
    // Where the word is refused it is ignored: what it declares is used as
    // if it were not there.
    const bool accepted = position == kFileBefore || position == kLocalBefore;
    const bool typedefWord = word == "typedef" && accepted;
    // An extern object is defined after the function that uses it.
    const std::string definition = word == "extern" && accepted ? "int v;\n" : "";
    const bool constWord = word == "const";
    // A name declared by typedef is used as a type, a const object is read.
    auto use = [&](bool pointer) {
        if (typedefWord)
            return std::string("    {\n    }\n");
        if (constWord)
            return std::string(pointer ? "    g = *v;\n" : "    g = v;\n");
        return std::string(pointer ? "    v = &g;\n" : "    v = 1;\n");
    };
    auto localUse = [&](bool pointer) {
        return std::string(typedefWord ? "    v t;\n" : "") + "    g = 1;\n" + use(pointer);
    };
    std::string text;
    int line = 1;
    switch (position) {
    case kFileBefore:
    case kFileAfter:
    case kFilePointer: {
        const bool pointer = position == kFilePointer;
        const std::string declaration = position == kFileBefore  ? word + " int v;"
                                        : position == kFileAfter ? "int " + word + " v;"
                                                                 : "int *" + word + " v;";
        const std::string typed = typedefWord ? "v t;\n" : "";
        const std::string body = typedefWord ? "    t = 1;\n" : use(pointer);
        text = declaration + "\nint g;\n" + typed + "main()\n{\n" + body + "}\n" + definition;
        break;
    }
    case kLocalBefore:
    case kLocalAfter:
    case kLocalPointer: {
        const bool pointer = position == kLocalPointer;
        const std::string declaration = position == kLocalBefore  ? word + " int v;"
                                        : position == kLocalAfter ? "int " + word + " v;"
                                                                  : "int *" + word + " v;";
        text = "int g;\nmain()\n{\n    " + declaration + "\n" + localUse(pointer) + "}\n" + definition;
        line = 4;
        break;
    }
    case kMemberBefore:
    case kMemberAfter:
    case kMemberPointer: {
        const bool pointer = position == kMemberPointer;
        const std::string member = position == kMemberBefore  ? word + " int m;"
                                   : position == kMemberAfter ? "int " + word + " m;"
                                                              : "int *" + word + " m;";
        text = "int g;\nstruct S {\n    " + member + "\n    int n;\n};\nstruct S s;\nmain()\n{\n    s.n = 1;\n" +
               (pointer ? "    s.m = &g;\n" : "    s.m = 1;\n") + "}\n";
        line = 3;
        break;
    }
    case kParameterBefore:
    case kParameterAfter:
    case kParameterPointer: {
        const bool pointer = position == kParameterPointer;
        const std::string parameter = position == kParameterBefore  ? word + " int a"
                                      : position == kParameterAfter ? "int " + word + " a"
                                                                    : "int *" + word + " a";
        text = "int g;\nint f(" + parameter + ", int b)\n{\n    return " + (pointer ? "*a" : "a") +
               " + b;\n}\nmain()\n{\n    g = f(" + (pointer ? "&g" : "1") + ", 2);\n}\n";
        line = 2;
        break;
    }
    case kResult:
        text = "int g;\n" + word + " int f()\n{\n    return 1;\n}\nmain()\n{\n    g = f();\n}\n";
        line = 2;
        break;
    case kCastBefore:
    case kCastAfter:
    case kCastPointer: {
        const std::string cast = position == kCastBefore  ? "(" + word + " int)g"
                                 : position == kCastAfter ? "(int " + word + ")g"
                                                          : "*(int *" + word + ")&g";
        text = "int g;\nmain()\n{\n    g = " + cast + " + 1;\n    g = 2;\n}\n";
        line = 4;
        break;
    }
    default:
        break;
    }
    Row row{text, {}};
    if (w.said[position] != 0)
        row.said.push_back({w.said[position], line});
    return row;
}

// The statement forms that declare, the directives the compiler does not
// know, and the C forms it does not read.
const Row kRows[] = {
    // const on what a pointer points to: the object itself is meant.
    {"const char *keys[4];\nint g;\nmain()\n{\n    keys[0] = \"a\";\n}\n", {{2184, 1}}},
    {"const char *msg = \"hi\";\nint g;\nmain()\n{\n    g = *msg;\n}\n", {}},
    {"struct S {\n    const char *name;\n    int v;\n};\nstruct S s;\n"
     "main()\n{\n    s.v = 1;\n    s.name = \"a\";\n}\n",
     {{2185, 2}}},
    {"struct S {\n    char const *name;\n};\nstruct S s;\nmain()\n{\n    s.name = \"a\";\n}\n", {{2185, 2}}},
    {"int f(const char *s)\n{\n    return *s;\n}\nmain()\n{\n    f(\"a\");\n}\n", {{2186, 1}}},
    {"int f(int n, char const *s)\n{\n    return *s + n;\n}\nmain()\n{\n    f(1, \"a\");\n}\n", {{2186, 1}}},
    {"const char *name(int a)\n{\n    return \"x\";\n}\nmain()\n{\n    name(1);\n}\n", {{2187, 1}}},
    // A local with a value: said once, the names after it declared.
    {"int g;\nmain()\n{\n    int n = 0;\n    n = 1;\n}\n", {{412, 4}}},
    // Two values in one declaration: the first is said, the declaration
    // read on quietly.
    {"int g;\nmain()\n{\n    int n = (1 + 2), m, *p = &g;\n    m = 1;\n    p = &m;\n    n = m;\n}\n",
     {{412, 4}}},
    {"int g;\nmain()\n{\n    int a[2] = {1, 2};\n    int m;\n    m = a[1];\n}\n", {{412, 4}}},
    // Declarations after the first statement.
    {"int g;\nmain()\n{\n    g = 1;\n    {\n        int y;\n        y = 2;\n    }\n    g = 3;\n}\n", {{2192, 6}}},
    {"int g;\nmain()\n{\n    if (g) {\n        char *p, c;\n        p = &c;\n    }\n}\n", {{2192, 5}}},
    {"int g;\nmain()\n{\n    g = 1;\n    int y;\n    long z;\n    y = 2;\n    z = 3;\n}\n", {{2192, 5}}},
    {"int g;\nmain()\n{\n    while (g) {\n        static int k = 4;\n        g = k;\n    }\n}\n", {{2192, 5}}},
    {"int g;\nmain()\n{\n    g = 1;\n    for (int i = 0; i < 3; i++)\n        g = i;\n    g = 3;\n}\n", {{2192, 5}}},
    {"typedef int count;\nint g;\nmain()\n{\n    g = 1;\n    count c;\n    c = 2;\n}\n", {{2192, 6}}},
    {"struct P {\n    int x;\n};\nint g;\nmain()\n{\n    g = 1;\n    struct P p;\n    p.x = 2;\n}\n", {{2192, 8}}},
    // Directives the compiler does not know.
    {"#line 20\nint g;\nmain()\n{\n    g = 1;\n}\n", {{2193, 1}}},
    {"#warning careful\nint g;\nmain()\n{\n    g = 1;\n}\n", {{2193, 1}}},
    {"#ident \"x\"\nint g;\nmain()\n{\n    g = 1;\n}\n", {{2193, 1}}},
    {"#include_next <x.h>\nint g;\nmain()\n{\n    g = 1;\n}\n", {{2193, 1}}},
    {"int g;\nmain()\n{\n#line 20\n    g = 1;\n}\n", {{2193, 4}}},
    {"int g;\nmain()\n{\n    g = 1;\n#sccs \"x\"\n    g = 2;\n}\n", {{2193, 5}}},
    // C forms that are not read.
    {"signed char c;\nint g;\nmain()\n{\n    c = 1;\n}\n", {{2194, 1}}},
    {"int g;\nmain()\n{\n    signed long l;\n    l = 1;\n}\n", {{2194, 4}}},
    {"int (*fp)(int);\nint g;\nint f(int a)\n{\n    return a;\n}\nmain()\n{\n    fp = f;\n    g = (*fp)(1);\n}\n",
     {{2195, 1}}},
    {"typedef long (*lfun)(long, float);\nlfun h;\nint g;\nmain()\n{\n    g = h != 0;\n}\n", {{2195, 1}}},
    {"int apply(int (*fn)(int), int x)\n{\n    return (*fn)(x);\n}\nmain()\n{\n    apply(0, 1);\n}\n", {{2195, 1}}},
    {"int g;\nmain()\n{\n    int (*fp)(void);\n    fp = 0;\n}\n", {{2195, 4}}},
    {"int (*fp)();\nint g;\nmain()\n{\n    fp = 0;\n}\n", {}},
    {"#if defined(X)\nint h;\n#endif\nint g;\nmain()\n{\n    g = 1;\n}\n", {{2196, 1}}},
    {"#define Y 1\n#if !defined(X) && defined(Y)\nint h;\n#else\nint h;\n#endif\nmain()\n{\n    h = 1;\n}\n",
     {{2196, 2}}},
    {"#define LOG(fmt, ...) printf(fmt)\nint g;\nmain()\n{\n    g = 1;\n}\n", {{2197, 1}}},
    // A floating constant's suffix: said once, the value read without it,
    // wherever the constant stands.
    {"float x;\nint c;\nmain()\n{\n    x = 1.5f;\n    x = 2.0F + x;\n    x = 0.25L;\n    x = x * 2.0;\n}\n",
     {{2213, 5}, {2213, 6}, {2213, 7}}},
    {"const float k = 1.5f;\nfloat x;\nmain()\n{\n    x = k;\n}\n", {{2213, 1}}},
    {"float half(float f)\n{\n    return f * 0.5f;\n}\nfloat x;\nmain()\n{\n    x = half(2.0f);\n    x = (int)3.5F;\n"
     "    if (x > 1.5f)\n        x = 1.0;\n}\n",
     {{2213, 3}, {2213, 8}, {2213, 9}, {2213, 10}}},
    {"#define HALF 0.5f\nfloat x;\nmain()\n{\n    x = HALF;\n    x = HALF + HALF;\n}\n", {{2213, 5}, {2213, 6}}},
    {"float x;\nmain()\n{\n    x = nosuch + 1.5f;\n    x = 2.0;\n}\n", {{493, 4}}},
    // A wide character constant: read without its L.
    {"int c;\nconst char k = L'B';\nmain()\n{\n    c = L'A';\n    if (c == L'A')\n        c = k;\n    c = c + 1;\n}\n",
     {{2214, 2}, {2214, 5}, {2214, 6}}},
    {"#define WIDE L'A'\nint c;\nmain()\n{\n    c = WIDE;\n    c = nosuch; c = L'A';\n}\n", {{2214, 5}, {493, 6}, {2214, 6}}},
    // A bit-field: the member is read whole.
    {"struct flags {\n    unsigned int ready : 1;\n    int n;\n};\nstruct flags fl;\nmain()\n{\n    fl.n = 1;\n"
     "    fl.ready = 1;\n}\n",
     {{2216, 2}}},
    {"union U {\n    int a : 3, b : 4;\n    char c;\n};\nunion U u;\nmain()\n{\n    u.a = 1;\n    u.b = u.c;\n}\n",
     {{2216, 2}}},
    {"#define FLAGS unsigned ready : 1;\nstruct F {\n    FLAGS\n    int n;\n};\nstruct F fl;\nmain()\n{\n"
     "    fl.ready = 1;\n    fl.n = 2;\n}\n",
     {{2216, 3}}},
    {"main()\n{\n    struct L {\n        int on : 1;\n    } l;\n\n    l.on = 1;\n}\n", {{2216, 4}}},
    // A structure named before its definition: said once; its definition
    // below completes it for every use.
    {"struct node;\nstruct node {\n    int v;\n    struct node *next;\n};\nstruct node n1;\nmain()\n{\n"
     "    n1.next = &n1;\n    n1.v = n1.next->v;\n}\n",
     {{2217, 1}}},
    {"struct list {\n    struct node *head;\n    int count;\n};\nstruct node {\n    int v;\n};\nstruct list l;\n"
     "struct node n;\nmain()\n{\n    l.head = &n;\n    l.count = l.head->v;\n}\n",
     {{2217, 2}}},
    {"typedef struct pair pair;\nstruct pair {\n    int a;\n    int b;\n};\npair p;\nmain()\n{\n    p.a = 1;\n"
     "    p.b = p.a;\n}\n",
     {{2217, 1}}},
    {"int first(struct item *p);\nstruct item {\n    int v;\n};\nstruct item it;\nint g;\nmain()\n{\n"
     "    g = (struct later *)&it != 0;\n    g = first(&it);\n}\nint first(struct item *p)\n{\n    return p->v;\n}\n",
     {{2217, 1}, {2217, 9}}},
    {"int g;\nmain()\n{\n    struct cell *c;\n\n    g = c != 0;\n}\n", {{2217, 4}}},
    {"struct late early;\nstruct late {\n    int v;\n};\nstruct late later;\nmain()\n{\n    later.v = 1;\n}\n",
     {{2217, 1}}},
    {"#define LINK struct link *\nLINK top;\nstruct link {\n    int v;\n};\nmain()\n{\n    top->v = 1;\n}\n",
     {{2217, 2}}},
    // Parameter types of a function declared in a body, and of a function
    // returning a function pointer: the list is passed over.
    {"int twice(int x)\n{\n    return x + x;\n}\nmain()\n{\n    int twice(int);\n    int r;\n\n    r = twice(2);\n}\n",
     {{2219, 7}}},
    {"long add(long a, int b)\n{\n    return a + b;\n}\nlong r;\nmain()\n{\n    long add(long, int), t;\n\n"
     "    t = add(1L, 2);\n    r = t;\n}\n",
     {{2219, 8}}},
    {"int one()\n{\n    return 1;\n}\nint (*pick(int k))()\n{\n    return one;\n}\nint g;\nmain()\n{\n"
     "    g = (*pick(1))();\n}\n",
     {{2218, 5}}},
    {"int (*pick(int k))();\nint g;\nint h()\n{\n    return 2;\n}\nmain()\n{\n    g = h();\n}\n", {{2218, 1}}},
    // '?:' on structures and a structure taking a waitfordone's value.
    {"struct T {\n    int a;\n    int b;\n};\nstruct T A, B, t;\nint c;\nmain()\n{\n    t = c ? A : B;\n"
     "    t.a = 1;\n}\n",
     {{2220, 9}}},
    {"struct T {\n    int a;\n};\nstruct T mk(int v)\n{\n    struct T r;\n\n    r.a = v;\n    return r;\n}\n"
     "struct T pick(int c)\n{\n    return c ? mk(3) : mk(4);\n}\nint g;\nmain()\n{\n    g = pick(1).a;\n}\n",
     {{2220, 13}}},
    {"struct T {\n    int a;\n    int b;\n};\nstruct T g1, g2;\nint sel, r;\nint sum(struct T t)\n{\n"
     "    return t.a + t.b;\n}\nmain()\n{\n    r = sum(sel ? g1 : g2);\n    r = sum(g1);\n}\n",
     {{2220, 13}}},
    {"struct T {\n    int a;\n};\nstruct T g1;\ncofunc struct T cmk(int v)\n{\n    struct T r;\n\n    r.a = v;\n"
     "    return r;\n}\nmain()\n{\n    costate {\n        waitfordone g1 = cmk(5);\n    }\n    g1.a = 2;\n}\n",
     {{2221, 15}}},
    // A static local placed in the constants by its initialiser: said at
    // each store, naming the initialiser; reading it is sound.
    {"int next()\n{\n    static int counter = 10;\n    static int limit = 3, step = 1;\n\n    counter++;\n"
     "    counter += step;\n    limit = 4;\n    return counter + limit;\n}\nmain()\n{\n    next();\n}\n",
     {{2215, 6}, {2215, 7}, {2215, 8}}},
    {"int get()\n{\n    static int seen = 2;\n\n    return seen;\n}\nmain()\n{\n    get();\n}\n", {}},
    // Forms said by one message of their own.
    {"int v;\nmain()\n{\n    switch (v) {\n    case -32768:\n        v = 1;\n        break;\n    case 7L:\n"
     "        v = 2;\n    }\n}\n",
     {{483, 5}, {483, 8}}},
    {"main()\n{\n    register char c;\n    register long l;\n\n    c = 1;\n    l = 2;\n}\n", {{411, 3}, {411, 4}}},
    {"struct T {\n    int a;\n};\nstruct T mk(int v)\n{\n    struct T r;\n\n    r.a = v;\n    return r;\n}\n"
     "struct T (*fp)();\nstruct T t;\nmain()\n{\n    fp = mk;\n    t = (*fp)(1);\n    t.a = 2;\n}\n",
     {{2050, 16}}},
    {"#if NAME\nint a;\n#endif\n#if 0 && (1 / 0)\nint b;\n#endif\nint a, b;\nmain()\n{\n    a = b;\n}\n",
     {{2267, 1}, {2268, 4}}},
    {"#define Y 1\n#if Y && X\nint a;\n#elif X\nint a;\n#endif\nint a;\nmain()\n{\n    a = 1;\n}\n",
     {{2267, 2}, {2267, 4}}},
    {"int x;\nint x;\nmain()\n{\n    x = 1;\n}\n", {{2269, 2}}},
    {"long big;\nint x;\nlong big;\nmain()\n{\n    big = x;\n}\n", {{2269, 3}}},
    // An undeclared name outside #if stays undeclared, a division by zero
    // outside it says so plainly.
    {"int g;\nmain()\n{\n    g = 1 / 0;\n    g = nosuch;\n}\n", {{400, 4}, {493, 5}}},
    // What the kit's library lacks: a type where a pointer is declared with
    // it, a function where the program is linked without it.
    {"FILE *out;\nint n;\nmain()\n{\n    FILE *in;\n    char *p;\n\n    p = calloc(4, 1);\n    in = fopen(\"a\", \"r\");\n"
     "    out = in;\n    n = fprintf(out, \"x\");\n    n = atof(\"1.5\") + n;\n    qsort(p, 4, 1, 0);\n}\n",
     {{2223, 1}, {2223, 5}}},
    {"char *p;\nint n;\nmain()\n{\n    p = calloc(4, 1);\n    p = calloc(2, 1);\n    n = fprintf(0, \"x\");\n"
     "    n = strtol(\"1\", 0, 10);\n    qsort(p, 4, 1, 0);\n}\n",
     {{2222, 5}, {2223, 7}, {2224, 8}, {2225, 9}}},
    {"int free(char *p)\n{\n    return *p;\n}\nint n;\nmain()\n{\n    n = free(\"a\");\n}\n", {}},
    // A reserved word is a name where no declarator goes on after it.
    {"int shared, g;\nint *root;\nmain()\n{\n    g = 0;\n    shared = 9;\n    root = &shared;\n}\n", {}},
    {"struct S {\n    int xmem;\n};\nstruct S s;\nint f(int static)\n{\n    return static;\n}\n"
     "main()\n{\n    s.xmem = f(1);\n}\n",
     {}},
    // volatile in a type name, through a macro too, as in a declaration.
    {"#define REG (*(volatile unsigned char *)0xB800)\nmain()\n{\n    REG = 1;\n    if (REG) {\n        REG = 2;\n    "
     "}\n}\n",
     {}},
};

// The forms of today's C that this C89 dialect does not read, in every
// place each can stand: one message on the form's line, naming it and what
// to write, and nothing else for the program.
const Row kTodaysForms[] = {
    // long long: the widest integer is long.
    {"long long total;\nmain()\n{\n    total = 1;\n}\n", {{2250, 1}}},
    {"unsigned long long big;\nlong long int wide;\nmain()\n{\n    big = 1;\n    wide = big;\n}\n", {{2250, 1}, {2250, 2}}},
    {"main()\n{\n    long long t;\n\n    t = 2;\n}\n", {{2250, 3}}},
    {"struct S {\n    long long v;\n    int n;\n};\nstruct S s;\nmain()\n{\n    s.v = 1;\n    s.n = 2;\n}\n", {{2250, 2}}},
    {"long add(long long a, int b)\n{\n    return a + b;\n}\nmain()\n{\n    add(1L, 2);\n}\n", {{2250, 1}}},
    {"long g;\nmain()\n{\n    g = (long long)3 + 1;\n    g = sizeof(unsigned long long) + g;\n}\n", {{2250, 4}, {2250, 5}}},
    {"long long twice(long x)\n{\n    return x + x;\n}\nmain()\n{\n    twice(2L);\n}\n", {{2250, 1}}},
    {"typedef unsigned long long u64;\nu64 big;\nmain()\n{\n    big = 1;\n}\n", {{2250, 1}}},
    {"#define WIDE long long\nWIDE w;\nmain()\n{\n    w = 1;\n}\n", {{2250, 2}}},
    // An integer constant's LL suffix.
    {"long g;\nmain()\n{\n    g = 1LL;\n    g = 2ULL + g;\n    g = 3ll;\n    g = 4uLL;\n}\n",
     {{2251, 4}, {2251, 5}, {2251, 6}, {2251, 7}}},
    {"const long k = 5LL;\nlong g;\nmain()\n{\n    g = k;\n}\n", {{2251, 1}}},
    {"#define BIG 100000LL\nlong g;\nmain()\n{\n    g = BIG;\n}\n", {{2251, 5}}},
    // Designated initialisers: the values in member order.
    {"struct cfg {\n    int baud;\n    int bits;\n};\nconst struct cfg c = { .baud = 9600, .bits = 8 };\nint g;\n"
     "main()\n{\n    g = c.bits;\n}\n",
     {{2252, 5}}},
    {"struct cfg {\n    int baud;\n    int bits;\n};\nconst struct cfg c = {\n    .baud = 9600,\n    .bits = 8\n};\n"
     "int g;\nmain()\n{\n    g = c.bits;\n}\n",
     {{2252, 6}}},
    {"const int a[4] = { [2] = 5, [3] = 6 };\nint g;\nmain()\n{\n    g = a[2];\n}\n", {{2252, 1}}},
    {"int f()\n{\n    static int t[3] = { 1, [2] = 4 };\n\n    return t[1];\n}\nmain()\n{\n    f();\n}\n", {{2252, 3}}},
    // Compound literals.
    {"struct pt {\n    int x;\n    int y;\n};\nstruct pt *p;\nstruct pt q;\nmain()\n{\n    p = &(struct pt){3, 4};\n"
     "    q.x = 1;\n}\n",
     {{2253, 9}}},
    {"int sum(int *a)\n{\n    return a[0] + a[1];\n}\nint g;\nmain()\n{\n    g = sum((int[]){ 1, 2 });\n    g = g + 1;\n}\n",
     {{2253, 8}}},
    // Binary constants: hex.
    {"int g;\nmain()\n{\n    g = 0b00010000;\n    g = g | 0B1;\n}\n", {{2254, 4}, {2254, 5}}},
    {"#define BIT4 0b00010000\nint g;\nmain()\n{\n    g = BIT4;\n}\n", {{2254, 5}}},
    {"const int mask = 0b1010;\nint g;\nmain()\n{\n    switch (g) {\n    case 0b11:\n        g = mask;\n    }\n}\n",
     {{2254, 1}, {2254, 6}}},
    // Words of today's C: inline, restrict, __attribute__.
    {"inline int twice(int x)\n{\n    return x + x;\n}\nmain()\n{\n    twice(1);\n}\n", {{2255, 1}}},
    {"static inline int twice(int x)\n{\n    return x + x;\n}\nmain()\n{\n    twice(1);\n}\n", {{2255, 1}}},
    {"int copy(char *restrict to, char *from)\n{\n    *to = *from;\n    return 0;\n}\nchar a, b;\nmain()\n{\n"
     "    char *restrict p;\n\n    p = &a;\n    copy(p, &b);\n}\n",
     {{2255, 1}, {2255, 9}}},
    {"int stop(int c) __attribute__((noreturn));\nstruct s {\n    int a;\n} __attribute__((packed));\n"
     "__attribute__((unused)) int x;\nint y __attribute__((aligned(4)));\nmain()\n{\n    x = y;\n}\n",
     {{2255, 1}, {2255, 4}, {2255, 5}, {2255, 6}}},
    {"int inline;\nmain()\n{\n    inline = 1;\n}\n", {}},
    // <stdint.h> and <stdbool.h> names: the type to write.
    {"uint8_t flags;\nint32_t total;\nmain()\n{\n    flags = 1;\n    total = flags;\n}\n", {{2256, 1}, {2256, 2}}},
    {"int16_t f(int a)\n{\n    return a;\n}\nint h(uint16_t a)\n{\n    int8_t d;\n\n    d = 1;\n    return a + d;\n}\n"
     "int k()\n{\n    int8_t d;\n\n    d = 1;\n    return d;\n}\nlong g;\nmain()\n{\n    g = (uint32_t)f(1);\n"
     "    g = sizeof(int64_t) + h(1) + k();\n}\n",
     {{2256, 1}, {2256, 5}, {2256, 14}, {2256, 22}, {2256, 23}}},
    {"struct R {\n    uint8_t lo;\n    int hi;\n};\nstruct R r;\nmain()\n{\n    r.lo = r.hi;\n}\n", {{2256, 2}}},
    {"#define BYTE uint8_t\nBYTE b;\nmain()\n{\n    b = 1;\n}\n", {{2256, 2}}},
    {"typedef unsigned char uint8_t;\nuint8_t b;\nmain()\n{\n    b = 1;\n}\n", {}},
    {"bool ready;\n_Bool done;\nint on(bool b)\n{\n    return b;\n}\nmain()\n{\n    ready = (bool)on(1);\n    done = ready;\n}\n",
     {{2257, 1}, {2257, 2}, {2257, 3}, {2257, 9}}},
    {"typedef int bool;\nbool b;\nmain()\n{\n    b = 1;\n}\n", {}},
    // A member structure or union without a name.
    {"struct reg {\n    int kind;\n    union {\n        int i;\n        long l;\n    };\n};\nstruct reg r;\nmain()\n{\n"
     "    r.kind = 1;\n}\n",
     {{2258, 6}}},
    // static or const inside an array parameter's brackets.
    {"int sum(int a[static 4])\n{\n    return a[0];\n}\nint f(int b[const])\n{\n    return b[0];\n}\nint v[4];\n"
     "main()\n{\n    sum(v);\n    f(v);\n}\n",
     {{2260, 1}, {2260, 5}}},
    // A variable-length array.
    {"int f(int n)\n{\n    int buf[n];\n\n    buf[0] = n;\n    return buf[0];\n}\nmain()\n{\n    f(2);\n}\n", {{2261, 3}}},
    // Statement expressions and _Generic.
    {"int g;\nmain()\n{\n    g = ({ int t; t = 3; t + 1; });\n    g = g + 1;\n}\n", {{2262, 4}}},
    {"int g;\nmain()\n{\n    g = _Generic(g, int: 1, default: 0);\n    g = g + 1;\n}\n", {{2263, 4}}},
};

// A string literal continued on the lines after it (over a blank line, or
// after a macro's literal): said once, on the first line that continues it,
// the statement read to its end as written.
const Row kContinuedLiterals[] = {
    {"int g;\nmain()\n{\n    printf(\"first, \"\n           \"second\\n\");\n    g = 1;\n}\n", {{3043, 5}}},
    {"char *s;\nmain()\n{\n    s = \"ab\"\n        \"cd\";\n    s = \"ef\";\n}\n", {{3043, 5}}},
    {"const char *t = \"ab\"\n    \"cd\" \"ef\";\nint g;\nmain()\n{\n    g = *t;\n}\n", {{3043, 2}}},
    // Over three lines, after a blank line and after a macro's literal.
    {"const char *t = \"ab\"\n    \"cd\"\n    \"ef\";\nint g;\nmain()\n{\n    g = *t;\n}\n", {{3043, 2}}},
    {"int g;\nmain()\n{\n    printf(\"first, \"\n           \"second, \"\n           \"third\\n\");\n    g = 1;\n}\n",
     {{3043, 5}}},
    {"int g;\nmain()\n{\n    printf(\"first, \"\n\n           \"second\\n\");\n    g = 1;\n}\n", {{3043, 6}}},
    {"#define GREETING \"hello, \"\nint g;\nmain()\n{\n    printf(GREETING\n           \"world\\n\");\n    g = 1;\n}\n",
     {{3043, 6}}},
};

// The compiler's limits, each reached by one construct: said once on the
// construct's line, naming the limit and what to write, and nothing after it.
struct LimitRow {
    Row row;
    std::vector<std::string> named;   // the limit and the advice, in the text
};

std::vector<LimitRow> limitRows()
{
    std::vector<LimitRow> rows;
    // Argument text past 300 characters once the macros are expanded.
    std::string sum = "(1";
    while (sum.size() < 200)
        sum += " + 1";
    rows.push_back({{"#define SUM " + sum + ")\nint f(int a, int b)\n{\n    return a + b;\n}\nint g;\nmain()\n{\n"
                     "    g = f(SUM, SUM);\n    g = f(1, 2);\n}\n",
                     {{2265, 9}}},
                    {"at most 300 characters", "assign"}});
    // More than 256 breaks waiting for the end of one switch.
    std::string breaks;
    for (int i = 0; i < 260; ++i)
        breaks += "        if (g)\n            break;\n";
    rows.push_back({{"int g;\nmain()\n{\n    switch (g) {\n    case 0:\n" + breaks + "    }\n    g = 1;\n}\n",
                     {{609, 6 + 2 * 256 + 1}}},
                    {"most 256", "split"}});
    // Calls nested 19 deep in arguments.
    std::string nested = "1";
    for (int i = 0; i < 19; ++i)
        nested = "f(" + nested + ")";
    rows.push_back({{"int f(int a)\n{\n    return a;\n}\nint g;\nmain()\n{\n    g = " + nested + ";\n    g = f(2);\n}\n",
                     {{610, 8}}},
                    {"at most 18 deep", "assign"}});
    // Eight levels of pointer.
    rows.push_back({{"int ********p;\nint g;\nmain()\n{\n    p = 0;\n    g = p != 0;\n}\n", {{416, 1}}},
                    {"at most 7 levels", "write"}});
    rows.push_back({{"int g;\nmain()\n{\n    char *********q;\n\n    q = 0;\n    g = q != 0;\n}\n", {{416, 4}}},
                    {"at most 7 levels", "write"}});
    // Loops nested 20 deep (and 21).
    for (int depth : {20, 21}) {
        std::string loops;
        std::string closing;
        for (int i = 0; i < depth; ++i) {
            loops += std::string(4 + 4 * i, ' ') + "while (g) {\n";
            closing = std::string(4 + 4 * i, ' ') + "}\n" + closing;
        }
        rows.push_back({{"int g;\nmain()\n{\n" + loops + std::string(4 + 4 * depth, ' ') + "g = 0;\n" + closing +
                             "    while (g)\n        g = 0;\n}\n",
                         {{612, 4 + 19}}},
                        {"at most 19 deep", "move"}});
    }
    return rows;
}

// Forms said once in every place they stand: the kit library's missing
// FILE as a parameter's or a member's type, in a cast and in sizeof; a
// wide string as a wide character is.
const Row kEveryPlace[] = {
    {"int put(FILE *f, int c)\n{\n    return c;\n}\nmain()\n{\n    put(0, 1);\n}\n", {{2223, 1}}},
    {"char *p;\nint g;\nmain()\n{\n    g = (FILE *)p != 0;\n    g = sizeof(FILE *);\n    g = sizeof(FILE) + g;\n}\n",
     {{2223, 5}, {2223, 6}, {2223, 7}}},
    {"struct log {\n    FILE *out;\n    int n;\n};\nstruct log l;\nmain()\n{\n    l.n = 1;\n}\n", {{2223, 2}}},
    {"char *s;\nmain()\n{\n    s = L\"wide\";\n    s = \"x\";\n}\n", {{2264, 4}}},
    {"#define W L\"ab\"\nconst char *t = L\"cd\";\nchar *s;\nmain()\n{\n    s = W;\n}\n", {{2264, 2}, {2264, 6}}},
};

// A refused declaration said once on its line, what it declares used as
// written afterwards: eight levels of pointer read through, stored to and
// taken the address of; a FILE pointer parameter passed what the caller has.
// With every warning on, as a user's compile has them.
const Row kRefusedThenUsed[] = {
    {"int ********p;\nint *******q;\nint g;\nmain()\n{\n    p = &q;\n    g = ********p;\n    *p = q;\n}\n",
     {{416, 1}}},
    {"int g;\nmain()\n{\n    char *********q;\n    char *******r;\n\n    q = &r;\n    r = *q;\n    g = *********q;\n}\n",
     {{416, 4}}},
    {"int ********p;\nint g;\nint f(int ********a)\n{\n    return ********a;\n}\nmain()\n{\n    g = f(p);\n}\n",
     {{416, 1}, {416, 3}}},
    {"int put(FILE *f, int c)\n{\n    return c;\n}\nchar buf[4];\nint *ip;\nmain()\n{\n    put(buf, 1);\n"
     "    put(ip, 2);\n    put(\"x\", 3);\n}\n",
     {{2223, 1}}},
    {"int put(FILE *f, int c);\nlong n;\nmain()\n{\n    put(&n, 1);\n}\nint put(FILE *f, int c)\n{\n    return c;\n}\n",
     {{2223, 1}, {2223, 7}}},
    {"int put(FILE *f, int c)\n{\n    return c;\n}\nmain()\n{\n    put(0, 1);\n}\n", {{2223, 1}}},
    {"int put(FILE *f, int c)\n{\n    return c;\n}\nstruct S {\n    int a;\n} s;\nmain()\n{\n    put(&s, 1);\n"
     "    put((char *)0, 2);\n}\n",
     {{2223, 1}}},
    {"int put(FILE *f, int c)\n{\n    return c;\n}\nFILE *fp;\nmain()\n{\n    put(fp, 1);\n}\n", {{2223, 1}, {2223, 5}}},
};

// What the kit's library lacks, said where the program uses it: a file
// function as a value and the streams at the use, a math function when the
// program is linked, at its first call.
const Row kKitLacks[] = {
    {"int (*out)();\nint g;\nmain()\n{\n    out = fprintf;\n    g = 1;\n}\n", {{2223, 5}}},
    {"int g;\nmain()\n{\n    printf(\"x\");\n    g = stdout != 0;\n    g = stderr != 0;\n}\n", {{2223, 5}, {2223, 6}}},
    {"float x;\nmain()\n{\n    x = 2.0;\n    x = sqrt(x);\n    x = sqrt(x + 1.0);\n}\n", {{2266, 5}}},
    {"float y;\nint g;\nmain()\n{\n    y = pow(2.0, 3.0);\n    g = 1;\n}\n", {{2266, 5}}},
};

// A '}' missing at a function body's end: said once where the next
// function or file-level declaration starts on a line's first column (or at
// the file's end), naming the block left open; missing before an if's
// "else" or a do's "while": said there, the "else" or "while" read as
// written. What follows compiles.
const Row kMissingBraces[] = {
    {"int f(int a)\n{\n    if (a > 2) {\n        a = a + 1;\n    return a;\n}\nint g;\nint h()\n{\n    return g;\n}\n"
     "main()\n{\n    g = f(3) + h();\n}\n",
     {{2229, 7}}},
    {"int g;\nint f(int a)\n{\n    while (a > 2) {\n        a = a - 1;\n        g = a;\n    }\n\nmain()\n{\n    g = f(3);\n}\n",
     {{2229, 9}}},
    {"int g;\nvoid f(int a)\n{\n    switch (a) {\n    case 1:\n        g = a;\n        break;\n}\nint h(int b)\n"
     "{\n    return b;\n}\nmain()\n{\n    f(h(1));\n}\n",
     {{2229, 9}}},
    {"int g;\nmain()\n{\n    if (g) {\n        g = 2;\n    }\n    g = 3;\n", {{2230, 7}}},
    {"int g;\nmain()\n{\n    do {\n        g = 2;\n    } while (g < 2);\n", {{2230, 6}}},
    {"int g;\nint f(int a)\n{\n    if (a > 1) {\n        g = 1;\n\n    else {\n        g = 2;\n    }\n    return g;\n}\n"
     "main()\n{\n    g = f(2);\n}\n",
     {{3060, 7}}},
    {"int g;\nint f(int a)\n{\n    do {\n        if (a) {\n            g = g + a;\n        }\n\n    while (g < 10);\n"
     "    return g;\n}\nmain()\n{\n    g = f(2);\n}\n",
     {{3061, 9}}},
    // Missing in a block inside an if's then-part or a do's body: each '}'
    // after it closes one block further in, so the "else" or the "while"
    // after the then-part's or the body's '}' shows it.
    {"int g;\nint f(int a)\n{\n    if (a > 1) {\n        switch (a) {\n        case 2:\n            g = 1;\n\n"
     "    } else {\n        g = 2;\n    }\n    return g;\n}\nmain()\n{\n    g = f(2);\n}\n",
     {{3060, 9}}},
    {"int g;\nint f(int a)\n{\n    if (a > 1) {\n        while (a > 5) {\n            if (a == 7) {\n                a = 1;\n"
     "\n            a = a - 1;\n        }\n    }\n    else\n        g = 2;\n    return g;\n}\nmain()\n{\n    g = f(2);\n}\n",
     {{3060, 12}}},
    {"int g;\nint f(int a)\n{\n    do {\n        if (a) {\n            g = g + a;\n\n        a = a - 1;\n    } while (a > 0);\n"
     "    return g;\n}\nmain()\n{\n    g = f(2);\n}\n",
     {{3061, 9}}},
    // A statement label on a line's first column before "if (...) {" is no
    // function head: nothing is missing.
    {"int g;\nmain()\n{\n    g = 0;\nagain: if (g < 3) {\n        g = g + 1;\n        goto again;\n    }\n}\n", {}},
};

// A declaration or a function's head on a line's first column inside a body
// whose braces all close is no missing '}': a nested declaration is said as
// one, and nothing else is said.
const Row kNoMissingBraces[] = {
    {"int g;\nmain()\n{\n    g = 1;\n    if (g) {\nint x;\n\n        x = 2;\n        g = x;\n    }\n    g = 3;\n}\n",
     {{2192, 6}}},
    {"int g;\nint f(int a)\n{\ng = a;\nif (g) {\nint x;\n\nx = 2;\ng = x;\n}\nreturn g;\n}\nmain()\n{\n    g = f(1);\n}\n",
     {{2192, 6}}},
    {"int g;\nint f(int a)\n{\n    return a;\n}\nmain()\n{\nf(2)\n;\nagain: if (g < 2) {\n        g = g + 1;\n        goto again;\n"
     "    }\n}\n",
     {}},
};

class RefusedFormsTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        ASSERT_EQ(compileBios(bios()) & 2, 0) << joined();
    }

    // The kit's BIOS the programs are compiled after: it chooses the CPU.
    virtual std::string bios() const { return "PallexBios.c"; }

    // Compiles the row and checks its messages: each expected one at its
    // line, and nothing else listed for the program.
    void check(const Row& row)
    {
        SCOPED_TRACE(row.program);
        clearErrorList();
        folder_.addFile("prog.c", row.program);
        compileFile("prog.c");
        std::vector<const sError*> found;
        std::string listedText;
        for (const sError* entry = gErrorState.head; entry; entry = entry->next) {
            found.push_back(entry);
            listedText += "(" + std::to_string(entry->line) + ") " + entry->text + "\n";
        }
        ASSERT_EQ(found.size(), row.said.size()) << listedText;
        for (size_t i = 0; i < row.said.size(); ++i) {
            EXPECT_TRUE(isNumbered(found[i]->text, row.said[i].number))
                << "expected " << row.said[i].number << ":\n" << listedText;
            EXPECT_EQ(found[i]->line, row.said[i].line) << listedText;
        }
    }
};

TEST_F(RefusedFormsTest, EveryStorageOrQualifierWordInEveryPositionIsSaidOnce)
{
    for (const Word& w : kWords)
        for (int position = 0; position < kPositions; ++position)
            check(wordRow(w, static_cast<Position>(position)));
}

TEST_F(RefusedFormsTest, EveryRefusedFormIsSaidOnceAndTheLinesAfterItCompile)
{
    for (const Row& row : kRows)
        check(row);
}

// The same on each CPU, its BIOS compiled first.
class RefusedFormsOnBothCpusTest : public RefusedFormsTest, public testing::WithParamInterface<const char*> {
protected:
    std::string bios() const override { return GetParam(); }
};

TEST_P(RefusedFormsOnBothCpusTest, EveryFormOfTodaysCIsSaidOnceOnItsLine)
{
    for (const Row& row : kTodaysForms)
        check(row);
}

TEST_P(RefusedFormsOnBothCpusTest, TwoLiteralsOnTwoLinesAreSaidOnceOnTheSecond)
{
    for (const Row& row : kContinuedLiterals)
        check(row);
}

TEST_P(RefusedFormsOnBothCpusTest, FileTypesAndWideStringsAreSaidOnceInEveryPlace)
{
    for (const Row& row : kEveryPlace)
        check(row);
}

TEST_P(RefusedFormsOnBothCpusTest, AMissingClosingBraceIsSaidOnceWhereTheNextItemStarts)
{
    for (const Row& row : kMissingBraces)
        check(row);
}

TEST_P(RefusedFormsOnBothCpusTest, AFirstColumnDeclarationInABodyThatClosesIsNoMissingBrace)
{
    for (const Row& row : kNoMissingBraces)
        check(row);
}

TEST_P(RefusedFormsOnBothCpusTest, ARefusedDeclarationIsSaidOnceAndItsUsesCompile)
{
    const Holding<int16_t> level(gCompilerOptions[kOptionWarningLevel], 2);
    const Holding<WarningWords> words(gWarningWords, WarningWords{1, 1, 1});
    for (const Row& row : kRefusedThenUsed)
        check(row);
}

TEST_P(RefusedFormsOnBothCpusTest, WhatTheKitLibraryLacksIsSaidAtItsUse)
{
    for (const Row& row : kKitLacks)
        check(row);
}

// A nouseix function with a frame: the Z180 reaches a frame only through
// IX, so the function's line says so once; the maker's CPU compiles it.
TEST_P(RefusedFormsOnBothCpusTest, ANouseixFunctionWithAFrameIsSaidOnceAtItsLineOnTheZ180)
{
    const std::string program = "nouseix int add(int a, int b)\n{\n    int s;\n\n    s = a + b;\n    s = s + a;\n"
                                "    return s * b;\n}\nint g;\nmain()\n{\n    g = add(1, 2);\n}\n";
    const bool z180 = bios() == "Z180Bios.c";
    check({program, z180 ? std::vector<Said>{{629, 1}} : std::vector<Said>{}});
}

TEST_P(RefusedFormsOnBothCpusTest, EveryLimitIsSaidOnceOnItsLine)
{
    for (const LimitRow& limit : limitRows()) {
        check(limit.row);
        for (const sError* entry = gErrorState.head; entry; entry = entry->next)
            for (const std::string& named : limit.named)
                EXPECT_NE(std::string(entry->text).find(named), std::string::npos) << entry->text;
    }
}

std::string cpuName(const testing::TestParamInfo<const char*>& info)
{
    return std::string(info.param) == "Z180Bios.c" ? "z180" : "kx5";
}

INSTANTIATE_TEST_SUITE_P(BothCpus, RefusedFormsOnBothCpusTest, testing::Values("PallexBios.c", "Z180Bios.c"), cpuName);

}  // namespace
