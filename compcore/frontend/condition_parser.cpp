// The condition parser's classes and its entry: the parser's own operations,
// the tree node, the token buffer, the per-expression parser box and the
// pre-parse of a condition.
#include "tokens.h"
#include "CParser.h"
#include "DLexerBase.h"
#include "DLGLexer.h"

#include "compcore/frontend/condition_parser_classes.h"
#include "compcore/frontend/condition_parser_probe.h"
#include "compcore/frontend/condition_tree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

// The expression compiler walks trees by these numbers: the generated token
// table must agree with them.
constexpr bool same(int ours, int generated) { return ours == generated; }
static_assert(same(kTokEof, Eof) && same(kTokLCurlyBrace, LCURLYBRACE) && same(kTokRCurlyBrace, RCURLYBRACE));
static_assert(same(kTokLSquareBracket, LSQUAREBRACKET) && same(kTokRSquareBracket, RSQUAREBRACKET));
static_assert(same(kTokLParenthesis, LPARENTHESIS) && same(kTokRParenthesis, RPARENTHESIS));
static_assert(same(kTokColon, COLON) && same(kTokSemicolon, SEMICOLON) && same(kTokComma, COMMA));
static_assert(same(kTokQuestionMark, QUESTIONMARK) && same(kTokEllipsis, ELLIPSIS));
static_assert(same(kTokAssignEqual, ASSIGNEQUAL) && same(kTokTimesEqual, TIMESEQUAL));
static_assert(same(kTokDivideEqual, DIVIDEEQUAL) && same(kTokModEqual, MODEQUAL));
static_assert(same(kTokPlusEqual, PLUSEQUAL) && same(kTokMinusEqual, MINUSEQUAL));
static_assert(same(kTokShiftLeftEqual, SHIFTLEFTEQUAL) && same(kTokShiftRightEqual, SHIFTRIGHTEQUAL));
static_assert(same(kTokBitwiseAndEqual, BITWISEANDEQUAL) && same(kTokBitwiseXorEqual, BITWISEXOREQUAL));
static_assert(same(kTokBitwiseOrEqual, BITWISEOREQUAL) && same(kTokOr, OR) && same(kTokAnd, AND));
static_assert(same(kTokBitwiseOr, BITWISEOR) && same(kTokBitwiseXor, BITWISEXOR));
static_assert(same(kTokAmpersand, AMPERSAND) && same(kTokEqual, EQUAL) && same(kTokNotEqual, NOTEQUAL));
static_assert(same(kTokLessThan, LESSTHAN) && same(kTokGreaterThan, GREATERTHAN));
static_assert(same(kTokLessThanOrEqualTo, LESSTHANOREQUALTO));
static_assert(same(kTokGreaterThanOrEqualTo, GREATERTHANOREQUALTO));
static_assert(same(kTokShiftLeft, SHIFTLEFT) && same(kTokShiftRight, SHIFTRIGHT));
static_assert(same(kTokPlus, PLUS) && same(kTokMinus, MINUS) && same(kTokStar, STAR));
static_assert(same(kTokDivide, DIVIDE) && same(kTokMod, MOD));
static_assert(same(kTokPlusPlus, PLUSPLUS) && same(kTokMinusMinus, MINUSMINUS));
static_assert(same(kTokOnesComplement, ONESCOMPLEMENT) && same(kTokNot, NOT));
static_assert(same(kTokDot, DOT) && same(kTokPointerTo, POINTERTO));
static_assert(same(kTokAuto, PCCTS_AUTO) && same(kTokBreak, BREAK) && same(kTokCase, CASE));
static_assert(same(kTokChar, PCCTS_CHAR) && same(kTokConst, PCCTS_CONST) && same(kTokContinue, CONTINUE));
static_assert(same(kTokDefault, PCCTS_DEFAULT) && same(kTokDo, DO) && same(kTokDouble, PCCTS_DOUBLE));
static_assert(same(kTokElse, ELSE) && same(kTokEnum, ENUM) && same(kTokExtern, EXTERN));
static_assert(same(kTokFloat, PCCTS_FLOAT) && same(kTokFor, FOR) && same(kTokGoto, GOTO) && same(kTokIf, IF));
static_assert(same(kTokInt, PCCTS_INT) && same(kTokLong, PCCTS_LONG) && same(kTokRegister, PCCTS_REGISTER));
static_assert(same(kTokReturn, RETURN) && same(kTokShort, PCCTS_SHORT) && same(kTokSigned, SIGNED));
static_assert(same(kTokSizeof, SIZEOF) && same(kTokStatic, PCCTS_STATIC) && same(kTokStruct, STRUCT));
static_assert(same(kTokSwitch, SWITCH) && same(kTokTypedef, PCCTS_TYPEDEF) && same(kTokUnion, UNION));
static_assert(same(kTokUnsigned, UNSIGNED) && same(kTokVoid, PCCTS_VOID) && same(kTokVolatile, VOLATILE));
static_assert(same(kTokWhile, WHILE) && same(kTokWaitfordone, WAITFORDONE));
static_assert(same(kTokOctalInt, OCTALINT) && same(kTokDecimalInt, DECIMALINT));
static_assert(same(kTokHexadecimalInt, HEXADECIMALINT) && same(kTokFloatOne, FLOATONE));
static_assert(same(kTokFloatTwo, FLOATTWO) && same(kTokIdentifier, IDENTIFIER));
static_assert(same(kTokString, STRING) && same(kTokCharacter, CHARACTER));
// conditionTokenName checks its argument against this count before it asks the parser for a name.
static_assert(CParser::SET_SIZE == kConditionTokenCount);

namespace {

constexpr unsigned kLexerTextSize = 2000;
constexpr int kBufferLookahead = 1;
constexpr int kBufferChunk = 50;

// Running totals over all parser boxes; they are never set back, so only their difference tells
// how many tokens are alive.
int64_t gTokensCreated = 0;
int64_t gTokensDeleted = 0;

// The nodes made during the pre-parse in progress. A rule that fails drops
// the nodes it had made without linking them anywhere; the pre-parse frees
// them (and their token references) once the parse is over.
std::vector<AST*>* gNodesMade = nullptr;

// Siblings are walked in the loop and only children recurse, so the stack depth follows the depth
// of the tree and not the length of a sibling list.
void collectTree(const AST* node, std::unordered_set<const AST*>& reached)
{
    for (; node != nullptr; node = static_cast<const AST*>(node->nextSibling())) {
        reached.insert(node);
        collectTree(static_cast<const AST*>(node->firstChild()), reached);
    }
}

// Deletes the nodes made but not reached from `top`.
void deleteDroppedNodes(const std::vector<AST*>& made, const AST* top)
{
    // With a null top nothing is reached, and every node made is deleted; that is how a failed
    // parse is cleared away.
    std::unordered_set<const AST*> reached;
    collectTree(top, reached);
    for (AST* node : made)
        if (reached.count(node) == 0)
            delete node;
}

// A string input that can be pointed at a new text.
class ConditionInput : public DLGStringInput {
public:
    ConditionInput() : DLGStringInput("") {}
    void pointAt(const char* text) { DLGStringReset(text); }
};

// More guesses than this in one pre-parse: the text is given up.
constexpr int kGuessBudget = 4096;
// Texts whose brackets nest deeper than this, or that hold more characters
// that may start a level of the parser's recursion (a prefix operator, an
// assignment, a conditional) than this, are given up before the parse: each
// such level recurses, and the recursion must stay well within the stack.
constexpr int kMaxNesting = 40;
constexpr int kMaxPrefixOperators = 256;

// Thrown by CParser::saveState from deep inside the generated rules and caught in
// preParseCondition.
struct GuessBudgetExceeded {};

// Scans the whole text the parser may read: its error recovery reads on past
// the condition's closing ")", and brackets inside literals count as well
// (giving up too often only costs the tree, never the code).
bool tooDeepToParse(const char* text)
{
    int depth = 0;
    int deepest = 0;
    int operators = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '(' || c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ')' || c == ']' || c == '}') {
            // A stray closing bracket must not lower the depth below 0: "))((" would otherwise end
            // at 0 and hide its two open levels, where the clamp lets it reach 2.
            depth = std::max(0, depth - 1);
        } else if (c == '-' || c == '+' || c == '!' || c == '~' || c == '*' || c == '&' || c == '=' || c == '?'
                   || std::strncmp(p, "sizeof", 6) == 0) {
            // Characters are counted, not operators, so "==" and "&&" add 2 each and a binary "-"
            // adds 1 like a prefix one.
            ++operators;
        }
    }
    // Both limits are still allowed themselves: 40 levels or 256 operators are parsed, 41 or 257
    // are not.
    return deepest > kMaxNesting || operators > kMaxPrefixOperators;
}

}  // namespace

// --- Tokens.

CountedToken::CountedToken() { ++gTokensCreated; }

CountedToken::CountedToken(ANTLRTokenType type, const ANTLRChar* text)
    : ANTLRCommonToken(type, text)
{
    ++gTokensCreated;
}

CountedToken::~CountedToken() { ++gTokensDeleted; }

// The lexer holds a prototype token and calls this on it for each token it reads, which is how its
// tokens come to be of this class and enter the counts.
ANTLRAbstractToken* CountedToken::makeToken(ANTLRTokenType type, ANTLRChar* text, int line)
{
    auto* token = new CountedToken(type, text);
    token->setLine(line);
    return token;
}

// --- Tree nodes.

AST::AST(ANTLRTokenPtr token, uint8_t initialFlag) : flag(initialFlag), token_(token)
{
    // Nodes register themselves only while a pre-parse runs. The list holds plain pointers, so a
    // listed node must not be deleted before deleteDroppedNodes has gone through it.
    if (gNodesMade != nullptr)
        gNodesMade->push_back(this);
}

AST::~AST() = default;

// A node without a token answers 0.
int AST::token() const
{
    return token_ == nullptr ? 0 : static_cast<int>(token_->getType());
}

const ConditionNode* AST::firstChild() const { return static_cast<const AST*>(_down); }

const ConditionNode* AST::nextSibling() const { return static_cast<const AST*>(_right); }

// The links up and to the left are filled by the double_link call at the end of preParseCondition,
// so this and previousSibling answer properly only for a finished tree; the links down and to the
// right exist during the parse.
const ConditionNode* AST::parent() const { return static_cast<const AST*>(_up); }

const AST* AST::previousSibling() const { return static_cast<const AST*>(_left); }

// Never null: a missing token and a token without text both give an empty string.
const char* AST::text() const
{
    if (token_ == nullptr)
        return "";
    const char* text = token_->getText();
    return text ? text : "";
}

// --- The token buffer.

CTokenBuffer::CTokenBuffer(ANTLRTokenStream* input, int lookahead, int chunkSize)
    : ANTLRTokenBuffer(input, lookahead, chunkSize)
{
}

// Frees the tokens from the first slot through last, inclusive, and then the slots themselves.
CTokenBuffer::~CTokenBuffer()
{
    if (_deleteTokens && buffer != nullptr) {
        for (_ANTLRTokenPtr* slot = buffer; slot <= last; ++slot) {
            ANTLRAbstractToken* token = *slot;
            if (token == nullptr)
                continue;
            // References still counted are dropped by force and the token is deleted whoever holds
            // them. No token pointer may therefore outlive the buffer, which is why a tree has to
            // be destroyed first.
            while (token->nref() > 0)
                token->deref();
            delete token;
        }
    }
    // The allocated block starts one slot before buffer, so that address is the one to free.
    if (buffer != nullptr)
        std::free(buffer - 1);
    // The base class's destructor runs next; these values leave it no tokens and no storage to
    // free a second time.
    buffer = nullptr;
    last = nullptr;
    _deleteTokens = 0;
}

// --- The parser's own operations.

int CParser::isTypeName(const char*) { return 1; }
// The empty operations here and below record nothing: of a declaration met in the text only the
// last storage, qualifiers and type mask are kept.
void CParser::beginParameter() {}
void CParser::endParameter() {}
void CParser::beginStructMember() {}
void CParser::endStructMember() {}

void CParser::declarationSpecifiersDone(int storage, int qualifiers, int typeMask)
{
    lastStorage_ = storage;
    lastQualifiers_ = qualifiers;
    lastTypeMask_ = typeMask;
}

void CParser::beginStructBody(int, const char*) {}
void CParser::endStructBody() {}
// Overwrites the qualifiers left by declarationSpecifiersDone, so behind a pointer the pointer's
// own are the ones kept.
void CParser::pointerDone(int qualifiers) { lastQualifiers_ = qualifiers; }
void CParser::declaredName(const char*) {}
void CParser::arraySuffix() {}
void CParser::beginFunctionSuffix() {}
void CParser::endFunctionSuffix() {}

// Raises the same count as a syntax error and drops the message and the token.
void CParser::semanticError(const char*, ANTLRAbstractToken*) { ++syntaxErrCount; }

// The parser saves its state whenever it starts a guess, so counting here counts guesses. The
// 4096th still runs; the next one throws before anything is saved.
void CParser::saveState(ANTLRParserState* state)
{
    if (++guesses_ > kGuessBudget)
        throw GuessBudgetExceeded();
    ANTLRParser::saveState(state);
}

// Adds one specifier bit to those collected so far. Long (16) and then double (64) gives 80. Long
// and then int (8) gives 24, and a double after that is refused, because double goes with long
// alone. A repeated bit is refused by the first test.
int CParser::checkTypeSpecifiers(int mask, int next, ANTLRAbstractToken* token)
{
    constexpr int kChar = 2, kShortOrLong = 0x14, kShortIntLong = 0x1C;
    // void, float, typedef names, struct, enum and union combine with nothing.
    constexpr int kLong = 16, kDouble = 64, kSignedness = 0x180, kAlone = 0x1E21;
    if (mask == 0)
        return next;
    const bool accepted = (mask & next) == 0
        && (mask & kAlone) == 0 && (next & kAlone) == 0
        && !((mask & kShortOrLong) && (next & kShortOrLong))
        && (!(mask & kDouble) || next == kLong) && (!(next & kDouble) || mask == kLong)
        && !((mask & kSignedness) && (next & kSignedness))
        && (!(mask & kChar) || (next & kShortIntLong) == 0)
        && (!(mask & kShortIntLong) || (next & kChar) == 0);
    if (accepted)
        return mask | next;
    // The refused specifier is left out and the mask stays as it was, so the parse can go on.
    semanticError("multiple incompatible type specifiers", token);
    return mask;
}

// --- The parser box.

struct StringParserBlackBox::Parts {
    // Each part gets a plain pointer to the one before it, so the order of creation is fixed. The
    // lexer needs its prototype token before the parser's init, which fills the lookahead and so
    // reads the first tokens.
    Parts()
    {
        input = std::make_unique<ConditionInput>();
        lexer = std::make_unique<DLGLexer>(input.get(), kLexerTextSize);
        prototype = std::make_unique<CountedToken>();
        lexer->setToken(prototype.get());
        buffer = std::make_unique<CTokenBuffer>(lexer.get(), kBufferLookahead, kBufferChunk);
        parser = std::make_unique<CParser>(buffer.get());
        parser->init();
    }

    ~Parts()
    {
        // The tree's tokens belong to the buffer: the tree goes first.
        releaseTree();
        input.reset();
        lexer.reset();
        buffer.reset();
        parser.reset();
        prototype.reset();
    }

    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

    void releaseTree()
    {
        // The pointer is cleared afterwards, so a second release finds nothing to destroy.
        if (tree != nullptr)
            tree->destroy();
        tree = nullptr;
    }

    std::unique_ptr<ConditionInput> input;
    std::unique_ptr<DLGLexer> lexer;
    std::unique_ptr<CountedToken> prototype;
    std::unique_ptr<CTokenBuffer> buffer;
    std::unique_ptr<CParser> parser;
    // Owned by the box. Pointers into it die with the next pre-parse that gets past its first
    // checks, with releaseConditionTree, or with the box.
    AST* tree = nullptr;
};

StringParserBlackBox::StringParserBlackBox() : parts_(std::make_unique<Parts>()) {}

// Defined here because the unique_ptr can delete Parts only where that type is complete.
StringParserBlackBox::~StringParserBlackBox() = default;

// Prepares a box for a new text: the input, the lexer and the parser's
// lookahead start afresh (the token buffer keeps what it holds).
void resetParserBox(StringParserBlackBox& box, const char* text)
{
    // The parser's init comes last: it reads lookahead through the buffer and the lexer, which
    // must already stand at the new text.
    StringParserBlackBox::Parts& parts = *box.parts();
    parts.input->pointAt(text);
    parts.lexer->reset();
    parts.buffer->reset();
    parts.parser->init();
}

// Answers the tree of the condition, owned by the current box, or null when there is no box or
// text, when the text is too deep, or when the parse fails or gives up. Callers must not delete
// the tree. A null from the first test leaves the former tree in place.
const ConditionNode* preParseCondition(const char* text)
{
    if (gCurrentParserBox == nullptr || text == nullptr || tooDeepToParse(text))
        return nullptr;
    StringParserBlackBox::Parts& parts = *gCurrentParserBox->parts();
    parts.releaseTree();
    parts.parser->setErrorCount(0);
    resetParserBox(*gCurrentParserBox, text);

    ASTBase* root = nullptr;
    int signal = 0;
    std::vector<AST*> made;
    // The list is a local, so the global pointer to it has to be cleared on both ways out of the
    // parse, before this function returns.
    gNodesMade = &made;
    parts.parser->startGuessCount();
    bool gaveUp = false;
    try {
        parts.parser->expression(&root, &signal);
    } catch (const GuessBudgetExceeded&) {
        // The exception leaves from inside a guess, past the point where the parser would end it
        // itself; without this the box would still be guessing at the next text.
        parts.parser->leaveGuessMode();
        gaveUp = true;
    }
    gNodesMade = nullptr;
    const int errors = parts.parser->errorCount();

    AST* top = static_cast<AST*>(root);
    if (gaveUp || errors > 0 || signal != 0)
        top = nullptr;
    // After a good parse this removes only what failed alternatives left behind. After a bad one
    // it removes the partial tree too, so root must not be used from here on.
    deleteDroppedNodes(made, top);
    if (top == nullptr)
        return nullptr;
    // The top gets neither a left neighbour nor a parent, and the nodes below it get their links
    // back.
    top->double_link(nullptr, nullptr);
    top->flag = 1;
    parts.tree = top;
    return top;
}

void releaseConditionTree()
{
    if (gCurrentParserBox != nullptr)
        gCurrentParserBox->parts()->releaseTree();
}

// --- What the tests see.

LexedConditionText lexConditionText(const char* text, size_t limit)
{
    // Works with an input and a lexer of its own, so the current box and its tree stay untouched.
    // The end token is listed too when it comes within the limit.
    LexedConditionText result;
    ConditionInput input;
    input.pointAt(text);
    DLGLexer lexer(&input, kLexerTextSize);
    for (size_t i = 0; i < limit; ++i) {
        const int number = static_cast<int>(lexer.nextTokenType());
        result.tokens.push_back({number, reinterpret_cast<const char*>(lexer.lextext()), lexer.line()});
        if (number == Eof)
            break;
    }
    result.lexicalErrors = lexer.lexErrCount;
    return result;
}

const char* conditionTokenName(int number)
{
    if (number < 0 || number >= kConditionTokenCount)
        return nullptr;
    return CParser::tokenName(number);
}

namespace {

// Null, and a node of another class, both give null here; the helpers below then answer "", 0 or
// null.
const AST* asNode(const ConditionNode* node) { return dynamic_cast<const AST*>(node); }

void printNode(const ConditionNode* node, std::string& out)
{
    const int token = node->token();
    const ConditionNode* child = node->firstChild();
    // Operators and inner nodes print their token's name, leaves such as identifiers and numbers
    // their own text. A plus over a and 1 thus prints as the token's name followed by "(a, 1)".
    if ((token >= kTokLCurlyBrace && token <= kTokPointerTo) || child != nullptr)
        out += conditionTokenName(token);
    else
        out += conditionNodeText(node);
    if (child == nullptr)
        return;
    out += '(';
    // This call prints the child and all its siblings, so the two functions recurse through each
    // other, one level of the tree at a time.
    out += printConditionTree(child);
    out += ')';
}

}  // namespace

std::string printConditionTree(const ConditionNode* top)
{
    std::string out;
    for (const ConditionNode* node = top; node != nullptr; node = node->nextSibling()) {
        if (!out.empty())
            out += ", ";
        printNode(node, out);
    }
    return out;
}

const char* conditionNodeText(const ConditionNode* node)
{
    const AST* ast = asNode(node);
    return ast ? ast->text() : "";
}

int conditionNodeFlag(const ConditionNode* node)
{
    const AST* ast = asNode(node);
    return ast ? ast->flag : 0;
}

const ConditionNode* conditionPreviousSibling(const ConditionNode* node)
{
    const AST* ast = asNode(node);
    return ast ? ast->previousSibling() : nullptr;
}

int conditionParserErrors(const StringParserBlackBox& box)
{
    return box.parts()->parser->errorCount();
}

int checkConditionTypeSpecifiers(StringParserBlackBox& box, int mask, int next)
{
    CParser& parser = *box.parts()->parser;
    // The lookahead token is passed along only to go with an error; it has no part in the check.
    return parser.checkTypeSpecifiers(mask, next, parser.LT(1));
}

// The prototype token of each living box is among those created, so the two totals differ even
// when no text has been parsed.
ConditionTokenCounts conditionTokenCounts()
{
    return {gTokensCreated, gTokensDeleted};
}
