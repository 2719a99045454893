// The bound on the front end's recursion: every level of the expression
// compiler, the sizeof parser, the statement compiler and the structure and
// union definitions that may call itself again passes a NestingLevel, so that text nested deeper than the
// stack can hold is refused with a message instead of exhausting the stack.
#pragma once

#include <cstdint>

enum class NestingKind : uint8_t { Expression, Statement, Definition };

// Levels of each kind that may be open at once. An expression level costs
// at most about 700 bytes of stack (a parenthesis passes three of them), a
// statement level about 300: together well inside the compiler's 2 MB stack,
// and far beyond what a program nests in earnest.
constexpr int kMaxExpressionNesting = 600;
constexpr int kMaxStatementNesting = 500;
constexpr int kMaxDefinitionNesting = 500;

// One open level for its lifetime. A level past the limit reports the kind's
// message (once, until the outermost level of the kind ends) and skips the
// text of the construct at the cursor (brackets balanced, up to a ";" or a
// closing bracket it did not open); its caller then answers a constant 0, an
// empty statement or no tag. Below an abandoned expression the rest of that
// expression reports nothing: what its levels find is only the consequence.
class NestingLevel {
public:
    explicit NestingLevel(NestingKind kind);
    ~NestingLevel();
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

    bool tooDeep() const { return tooDeep_; }

private:
    void leave();

    NestingKind kind_;
    bool tooDeep_ = false;
};

// The open levels of each kind (0 outside the compiler).
int nestingDepth(NestingKind kind);
