// The classes the generated condition parser runs with: the tree node `AST`,
// the token the lexer fills, and the force-deleting token buffer. This header
// names the parser generator's run-time classes, so only the parser's own
// translation units and the generated files include it; everything else
// sees condition_tree.h.
#pragma once

#include "pcctscfg.h"
#include "pccts_setjmp.h"

// A failed guess longjmps back to where the guess began. On 64-bit Windows
// the default setjmp records the frame, and longjmp then unwinds every C++
// frame in between as if an exception passed; jumping without an unwind
// restores the registers only. The tokens that the abandoned frames still
// reference are freed by the token buffer, which deletes every token it
// delivered whatever references remain.
#if defined(_WIN64) && defined(__MINGW32__)
#undef setjmp
#define setjmp(BUF) _setjmp((BUF), nullptr)
#endif

#include "AToken.h"
#include "ATokPtr.h"
#include "ATokenBuffer.h"
#include "ASTBase.h"

#include "compcore/frontend/condition_tree.h"

#include <cstdint>

typedef ANTLRCommonToken ANTLRToken;

// The token the lexer makes: an ordinary token that counts how many tokens
// exist, so that ownership can be checked.
class CountedToken : public ANTLRCommonToken {
public:
    CountedToken();
    CountedToken(ANTLRTokenType type, const ANTLRChar* text);
    ~CountedToken() override;
    ANTLRAbstractToken* makeToken(ANTLRTokenType type, ANTLRChar* text, int line) override;
};

// One node of a condition tree. The node keeps its token alive through the
// reference-counted handle; the flag is 1 in the top node of a finished tree.
class AST : public ASTDoublyLinkedBase, public ConditionNode {
public:
    explicit AST(ANTLRTokenPtr token, uint8_t flag = 0);
    ~AST() override;
    AST(const AST&) = delete;
    AST& operator=(const AST&) = delete;

    int token() const override;
    const ConditionNode* firstChild() const override;
    const ConditionNode* nextSibling() const override;
    const ConditionNode* parent() const override;
    const AST* previousSibling() const;
    const char* text() const;

    uint8_t flag = 0;

private:
    ANTLRTokenPtr token_;
};

// The parser's token buffer: on destruction it deletes every token it
// delivered, whatever references remain, and its reset does nothing (a box
// serves one pre-parse).
class CTokenBuffer : public ANTLRTokenBuffer {
public:
    CTokenBuffer(ANTLRTokenStream* input, int lookahead, int chunkSize);
    ~CTokenBuffer() override;
    CTokenBuffer(const CTokenBuffer&) = delete;
    CTokenBuffer& operator=(const CTokenBuffer&) = delete;
    void reset() {}
};

// Prepares a box for a new text: the input, the lexer and the parser's
// lookahead start afresh (the token buffer keeps what it holds).
void resetParserBox(StringParserBlackBox& box, const char* text);
