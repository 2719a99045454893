// The crossing block (see crossing.h).
#include "tests/difftest/crossing.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace difftest {

namespace {

// The block's results lie at the end of the result area, clear of the
// stores main makes from 0xB000 on.
constexpr int kFirstOffset = 0xF00;
constexpr int kWindowPage = 4096;
// How far before the crossing the block may start: about its length, so
// that the crossing falls somewhere inside it.
constexpr int kLeadMax = 900;
// Keeps the source lines short: a full one is 8 + 63 * 2 = 134 characters.
constexpr int kFillerBytesPerLine = 64;

// The constant gives the crossing its own stream of numbers for a seed. The order of the draws is
// part of the result: one draw more or less changes what all later ones give. The numbers of
// mt19937_64 are fixed by the standard, and taking the remainder instead of a library distribution
// keeps them the same everywhere.
class Draw {
public:
    explicit Draw(uint64_t seed) : engine_(seed ^ 0xC2B2AE3D27D4EB4Full) {}
    // Gives 0 to n - 1. For n of 1 or less no number is taken from the engine.
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(engine_() % static_cast<uint64_t>(n)); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::mt19937_64 engine_;
};

// Writes one piece of the block: its functions, the statement main runs
// it with, and its results.
class Block {
public:
    Block(Draw& draw, CrossingCode& code) : draw_(draw), code_(code) {}

    // Writes one of six forms at equal odds and, half the time, a gap of 1 to 300 bytes after it.
    // n goes into the function names, so it must differ from piece to piece.
    void piece(int n)
    {
        switch (draw_.below(6)) {
        case 0: cofunction(n, false, false); break;
        case 1: cofunction(n, true, false); break;
        case 2: cofunction(n, false, true); break;
        case 3: costatement(n, false); break;
        case 4: costatement(n, true); break;
        default: switchPiece(n); break;
        }
        if (draw_.chance(50))
            text_ << fillerText("crossgap" + std::to_string(n), draw_.range(1, 300));
    }

    std::string text() const { return text_.str(); }

private:
    Draw& draw_;
    CrossingCode& code_;
    std::ostringstream text_;
    // Moves on by 2 with each store. A piece stores at most six results, so four pieces need no
    // more than 48 bytes.
    int offset_ = kFirstOffset;

    int constant() { return draw_.range(-999, 999); }

    // Returns only the left side of an assignment; the caller must add the expression and the
    // semicolon. The expected value is noted in the same step, so text and model cannot drift
    // apart. The first store goes to 0xB000 + 0xF00 = 0xBF00, the next to 0xBF02.
    std::string store(int value)
    {
        char line[64];
        std::snprintf(line, sizeof line, "    *(int *)0x%04X = ", 0xB000 + offset_);
        code_.results.push_back({offset_, value});
        offset_ += 2;
        return line;
    }

    void runs(const std::string& function)
    {
        code_.call += "    " + function + "();\n";
    }

    // A cofunction with yields between additions, run to its end (or to an
    // abort) by a waitfordone in a costatement, one pass a loop.
    void cofunction(int n, bool single, bool aborts)
    {
        const std::string name = "crosscof" + std::to_string(n);
        const int yields = draw_.range(1, 4);
        // The number of yields passed before the abort, from none to all of them; -1 matches no
        // place.
        const int abortAfter = aborts ? draw_.range(0, yields) : -1;
        const int argument = draw_.range(-99, 99);
        // Follows the generated additions as they are written. It stays within 99 + 4 * 999 =
        // 4095, well inside a 16-bit int.
        int sum = argument;
        text_ << "xmem " << (single ? "scofunc" : "cofunc") << " int " << name << "(int x)\n{\n    int s;\n\n"
              << "    s = x;\n";
        for (int i = 0; i < yields; ++i) {
            if (i == abortAfter)
                text_ << "    if (x == " << argument << ")\n        abort;\n";
            const int c = constant();
            text_ << "    yield;\n    s += " << c << ";\n";
            sum += c;
        }
        // The loop places an abort before a yield; the place after the last yield lies outside it.
        // The condition holds at run time, since the driver passes this very argument.
        if (abortAfter == yields)
            text_ << "    if (x == " << argument << ")\n        abort;\n";
        text_ << "    return s;\n}\n\n";
        const std::string driver = "crossrun" + std::to_string(n);
        text_ << "xmem void " << driver << "()\n{\n    int r, passes, done;\n\n    done = 0;\n    passes = 0;\n"
              << "    while (!done) {\n        costate {\n";
        // The two forms fill r differently: here r takes the result of waitfordone itself,
        // expected to be -1 after an abort, and below it takes the value the cofunction returns.
        if (aborts)
            text_ << "            r = waitfordone " << name << "(" << argument << ");\n";
        else
            text_ << "            waitfordone r = " << name << "(" << argument << ");\n";
        text_ << "            done = 1;\n        }\n        passes++;\n    }\n";
        text_ << store(aborts ? -1 : sum) << "r;\n";
        // Each yield ends a pass and the finish takes one more: three yields give 4 passes, an
        // abort after one yield gives 2.
        text_ << store(aborts ? abortAfter + 1 : yields + 1) << "passes;\n}\n\n";
        runs(driver);
    }

    // A costatement (or a slice) whose parts between yields run one a pass.
    void costatement(int n, bool slice)
    {
        const std::string driver = "crossrun" + std::to_string(n);
        // A slice adds to a global named after the piece, a costatement to a local of the driver.
        const std::string total = slice ? "crosstotal" + std::to_string(n) : "n";
        const int parts = draw_.range(2, 4);
        const int passes = draw_.range(1, 9);
        std::vector<int> adds;
        for (int i = 0; i < parts; ++i)
            adds.push_back(constant());
        if (slice)
            text_ << "int " << total << ";\n\n";
        text_ << "xmem void " << driver << "()\n{\n    int i" << (slice ? "" : ", n") << ";\n\n    " << total
              << " = 0;\n    for (i = 0; i < " << passes << "; i++) {\n        "
              << (slice ? "slice(80, 10)" : "costate") << " {\n";
        for (int i = 0; i < parts; ++i) {
            if (i)
                text_ << "            yield;\n";
            text_ << "            " << total << " += " << adds[static_cast<size_t>(i)] << ";\n";
        }
        text_ << "        }\n    }\n";
        int sum = 0;
        // Pass p runs part p % parts, as the body starts again from its top once the last part is
        // done. With adds 5, -2, 7 and four passes the sum is 5 - 2 + 7 + 5 = 15.
        for (int p = 0; p < passes; ++p)
            sum += adds[static_cast<size_t>(p % parts)];
        text_ << store(sum) << total << ";\n}\n\n";
        runs(driver);
    }

    // A switch whose cases the driver takes one by one, and a miss.
    void switchPiece(int n)
    {
        const std::string name = "crossswitch" + std::to_string(n);
        const int cases = draw_.range(2, 5);
        std::vector<int> values, results;
        for (int i = 0; i < cases; ++i) {
            // Case i lies between 7 * i and 7 * i + 6, so no two labels are equal and none is
            // negative, which makes -1 a sure miss.
            values.push_back(i * 7 + draw_.range(0, 6));
            results.push_back(constant());
        }
        const int fallback = constant();
        text_ << "xmem int " << name << "(int v)\n{\n    int r;\n\n    r = 0;\n    switch (v) {\n";
        // Each case adds to r, which starts at 0, so running on into the next case would spoil the
        // result.
        for (int i = 0; i < cases; ++i)
            text_ << "    case " << values[static_cast<size_t>(i)] << ":\n        r += "
                  << results[static_cast<size_t>(i)] << ";\n        break;\n";
        text_ << "    default:\n        r = " << fallback << ";\n    }\n    return r;\n}\n\n";
        const std::string driver = "crossrun" + std::to_string(n);
        text_ << "xmem void " << driver << "()\n{\n";
        for (int i = 0; i < cases; ++i)
            text_ << store(results[static_cast<size_t>(i)]) << name << "(" << values[static_cast<size_t>(i)] << ");\n";
        text_ << store(fallback) << name << "(-1);\n}\n\n";
        runs(driver);
    }
};

}  // namespace

// Writes n zero bytes, up to 64 to a line: 150 become lines of 64, 64 and 22. Each line begins
// with one zero already in place, hence the inner loop from 1. For n of 0 or less the function has
// no data.
std::string fillerText(const std::string& name, int n)
{
    std::string text = "nodebug xmem void " + name + "()\n{\n#asm\n";
    for (int left = n; left > 0; left -= kFillerBytesPerLine) {
        text += "    db 0";
        for (int i = 1; i < std::min(left, kFillerBytesPerLine); ++i)
            text += ",0";
        text += "\n";
    }
    return text + "#endasm\n}\n\n";
}

void addCrossingCode(Program& program, uint64_t seed)
{
    Draw draw(seed);
    CrossingCode code;
    Block block(draw, code);
    const int pieces = draw.range(1, 4);
    for (int n = 0; n < pieces; ++n)
        block.piece(n);
    // The filler has 3196 to 4096 bytes. Its size is drawn after the pieces, so it has no
    // influence on what they contain.
    code.text = fillerText("crossfill", kWindowPage - draw.range(0, kLeadMax)) + block.text();
    // The block fills in the results and the calls through its reference to code, so this must
    // come after the last piece.
    program.crossing = code;
    // Stops before the last function, which keeps its place; written as f + 1 < size so that an
    // empty list does not wrap round.
    for (size_t f = 0; f + 1 < program.functions.size(); ++f)
        if (draw.chance(40))
            program.functions[f].xmemFiller = draw.range(0, kWindowPage - 1);
}

}  // namespace difftest
