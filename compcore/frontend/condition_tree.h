// The tree the condition parser builds beside the expression compiler: the
// token numbers it knows, the node the compiler walks, and the per-expression
// parser box. The parser itself (generated, with its own run time) stays
// behind this header: nothing here names its classes, so tests and other
// units can include it freely.
#pragma once

#include <cstdint>
#include <memory>

// Token numbers of the condition lexer and parser. The generated token table
// must give the same numbers; 89 to 98, 100 to 115 and 117 to 132 are the
// lexer's skip and continuation rules, which never reach a tree.
enum ConditionToken : uint8_t {
    kTokInvalid = 0,
    kTokEof = 1,
    kTokLCurlyBrace = 2,
    kTokRCurlyBrace = 3,
    kTokLSquareBracket = 4,
    kTokRSquareBracket = 5,
    kTokLParenthesis = 6,
    kTokRParenthesis = 7,
    kTokColon = 8,
    kTokSemicolon = 9,
    kTokComma = 10,
    kTokQuestionMark = 11,
    kTokEllipsis = 12,
    kTokAssignEqual = 13,
    kTokTimesEqual = 14,
    kTokDivideEqual = 15,
    kTokModEqual = 16,
    kTokPlusEqual = 17,
    kTokMinusEqual = 18,
    kTokShiftLeftEqual = 19,
    kTokShiftRightEqual = 20,
    kTokBitwiseAndEqual = 21,
    kTokBitwiseXorEqual = 22,
    kTokBitwiseOrEqual = 23,
    kTokOr = 24,
    kTokAnd = 25,
    kTokBitwiseOr = 26,
    kTokBitwiseXor = 27,
    kTokAmpersand = 28,
    kTokEqual = 29,
    kTokNotEqual = 30,
    kTokLessThan = 31,
    kTokGreaterThan = 32,
    kTokLessThanOrEqualTo = 33,
    kTokGreaterThanOrEqualTo = 34,
    kTokShiftLeft = 35,
    kTokShiftRight = 36,
    kTokPlus = 37,
    kTokMinus = 38,
    kTokStar = 39,
    kTokDivide = 40,
    kTokMod = 41,
    kTokPlusPlus = 42,
    kTokMinusMinus = 43,
    kTokOnesComplement = 44,
    kTokNot = 45,
    kTokDot = 46,
    kTokPointerTo = 47,
    kTokAuto = 48,
    kTokBreak = 49,
    kTokCase = 50,
    kTokChar = 51,
    kTokConst = 52,
    kTokContinue = 53,
    kTokDefault = 54,
    kTokDo = 55,
    kTokDouble = 56,
    kTokElse = 57,
    kTokEnum = 58,
    kTokExtern = 59,
    kTokFloat = 60,
    kTokFor = 61,
    kTokGoto = 62,
    kTokIf = 63,
    kTokInt = 64,
    kTokLong = 65,
    kTokRegister = 66,
    kTokReturn = 67,
    kTokShort = 68,
    kTokSigned = 69,
    kTokSizeof = 70,
    kTokStatic = 71,
    kTokStruct = 72,
    kTokSwitch = 73,
    kTokTypedef = 74,
    kTokUnion = 75,
    kTokUnsigned = 76,
    kTokVoid = 77,
    kTokVolatile = 78,
    kTokWhile = 79,
    kTokWaitfordone = 80,
    kTokOctalInt = 81,
    kTokDecimalInt = 82,
    kTokHexadecimalInt = 83,
    kTokApostrophe = 84,
    kTokDoubleQuote = 85,
    kTokFloatOne = 86,
    kTokFloatTwo = 87,
    kTokIdentifier = 88,
    kTokString = 99,
    kTokCharacter = 116,
};

// Entries of the token-name table (numbers 0 to 132).
constexpr int kConditionTokenCount = 133;

// The comparisons: at the top of a condition they let the compiler branch on
// the flags instead of producing 0 or 1.
constexpr bool isComparisonToken(int token) {
    return token >= kTokEqual && token <= kTokGreaterThanOrEqualTo;
}

// One node of a condition tree, as the expression compiler walks it. The
// tree belongs to the parser box that built it (or to a test); a walk only
// reads it.
class ConditionNode {
public:
    virtual ~ConditionNode() = default;
    virtual int token() const = 0;
    virtual const ConditionNode* firstChild() const = 0;
    virtual const ConditionNode* nextSibling() const = 0;
    // Null for the top node and its siblings.
    virtual const ConditionNode* parent() const = 0;
};

// The parser's objects for one expression (parser, token buffer, lexer,
// string input, token prototype). The expression compiler makes one box per
// expression it compiles and makes it current while it compiles; a box
// serves one pre-parse, and owns the tree that pre-parse built until the box
// goes or the tree is released.
class StringParserBlackBox {
public:
    StringParserBlackBox();
    ~StringParserBlackBox();
    StringParserBlackBox(const StringParserBlackBox&) = delete;
    StringParserBlackBox& operator=(const StringParserBlackBox&) = delete;

    // Defined by the condition parser.
    struct Parts;
    Parts* parts() const { return parts_.get(); }

private:
    std::unique_ptr<Parts> parts_;
};

// The box of the expression being compiled, or null.
extern StringParserBlackBox* gCurrentParserBox;

// Parses the condition at the text (up to its closing ")" or ";") with the
// current box. Answers the top node of its tree, or null when the text does
// not parse cleanly (or no box is current). The tree stays valid until
// `releaseConditionTree` or until the box is destroyed, whichever is first.
const ConditionNode* preParseCondition(const char* text);
// Frees the tree the current box holds, if any.
void releaseConditionTree();
