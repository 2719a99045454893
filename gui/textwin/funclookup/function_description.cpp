// The function description parser: a small tokenizer with one token of
// look-back and one of push-back, text captures and stop tokens, and a
// recursive-descent reader of the C declarators of the SYNTAX prototype.
#include "gui/textwin/funclookup/function_description.h"

#include "compcore/input/char_class.h"

#include <algorithm>
#include <cstring>

namespace {

// Token kinds besides the eight single characters "*&[]();," (their codes).
enum TokenKind : int32_t {
    // The named kinds start at 128, above the ASCII codes of the single characters, so one integer
    // field holds both and a test such as kind == '(' cannot match a named kind.
    kEllipsis = 128,
    kIdentifier = 129,
    kNumber = 130,
    // The five section keywords stay consecutive because isSectionKeyword tests them as a range.
    kSyntaxKeyword = 131,
    kDescriptionKeyword = 132,
    kParameterKeyword = 133,
    kReturnValueKeyword = 134,
    kKeyWordsKeyword = 135,
    kBlankToken = 136,
    kOtherToken = 137,
    kEndToken = 138,
    // Marks an empty slot: pushed_ holds it while no token waits, and pushBackToken takes it to
    // mean that previous_ stays as it is.
    kNoToken = 139,
};

struct Token {
    int32_t kind = kNoToken;
    std::string text;
};

// A section keyword: a blank in the text matches any run of white space
// (also none), '#' a decimal number after optional white space; the white
// space after the colon belongs to the keyword.
struct KeywordFormat {
    const char* text;
    int32_t kind;
};
// The tokenizer and startsWithSectionKeyword share this table, so a new entry changes both the
// parser and the paragraph joining in the panes.
constexpr KeywordFormat kKeywords[] = {
    {"SYNTAX:", kSyntaxKeyword},
    {"DESCRIPTION:", kDescriptionKeyword},
    {"PARAMETER#:", kParameterKeyword},
    {"RETURN VALUE:", kReturnValueKeyword},
    {"KEY WORDS:", kKeyWordsKeyword},
};
constexpr const char kParameterWord[] = "PARAMETER";

constexpr const char kSingleCharacters[] = "*&[]();,";

// The stacks of captures and stops hold this many entries at most.
constexpr size_t kStackLimit = 7;
// Declarators nest at most this deep; deeper text is a syntax error.
constexpr int kDeclaratorDepthLimit = 32;

bool isWhite(char c)
{
    return hasCharClass(c, kBlankOrLineEnd);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the keyword at p, 0 when the format does not match whole.
size_t matchKeyword(const char* p, const char* format)
{
    // For "PARAMETER 2: x" the result is 13: nine letters, the blank, the digit, the colon and the
    // blank after it. "RETURNVALUE:" matches too, as the blank in the format may stand for
    // nothing.
    const char* start = p;
    for (const char* f = format; *f; ++f) {
        if (*f == ' ') {
            while (isWhite(*p))
                ++p;
        } else if (*f == '#') {
            while (isWhite(*p))
                ++p;
            // At least one digit is required, so "PARAMETER:" is no keyword.
            if (!isDigit(*p))
                return 0;
            while (isDigit(*p))
                ++p;
        } else if (*p == *f) {
            ++p;
        } else {
            return 0;
        }
    }
    while (isWhite(*p))
        ++p;
    return static_cast<size_t>(p - start);
}

bool isSectionKeyword(int32_t kind)
{
    return kind >= kSyntaxKeyword && kind <= kKeyWordsKeyword;
}

void trimEnd(std::string& text)
{
    size_t end = text.size();
    while (end > 0 && isWhite(text[end - 1]))
        --end;
    text.erase(end);
}

void trim(std::string& text)
{
    trimEnd(text);
    size_t start = 0;
    while (start < text.size() && isWhite(text[start]))
        ++start;
    text.erase(0, start);
}

void removeEnd(std::string& text, size_t count)
{
    // The count is clamped, so removing more than the text holds empties it instead of wrapping
    // the position round.
    text.erase(text.size() - std::min(count, text.size()));
}

// The number after "PARAMETER" in a keyword's text (saturating).
unsigned long parameterNumber(const std::string& keyword)
{
    const char* p = keyword.c_str() + std::strlen(kParameterWord);
    while (isWhite(*p))
        ++p;
    // The cap of 65536 lies above any uint16_t count, so a huge number stays out of range in
    // parse() instead of overflowing into a valid one: 99999 becomes 65536.
    unsigned long n = 0;
    for (; isDigit(*p); ++p)
        n = std::min(n * 10 + static_cast<unsigned long>(*p - '0'), 0x10000ul);
    return n;
}

// Thrown by the scanner and the declarator reader, and caught in parse(), which records the code
// and goes on with the next section.
struct ParseFuncException {
    int16_t code;
};

// The tokenizer.
class Scanner {
public:
    explicit Scanner(const char* text) : cursor_(text) {}

protected:
    // While active, a capture receives the text of the tokens nextToken delivers, skipped blanks
    // included. The target is not owned and must outlive the entry.
    struct Capture {
        bool active;
        std::string* target;
    };
    // A token kind that may not turn up at present: nextToken throws the code as soon as such a
    // token becomes the current one.
    struct Stop {
        int32_t kind;
        int16_t code;
    };

    Token scanToken();
    const Token& nextToken();
    void pushBackToken(int32_t kind, const std::string& text);
    void expectToken(int32_t kind);

    void pushCapture(std::string* target);
    void popCapture() { captures_.pop_back(); }
    void setTopCaptureActive(bool active) { captures_.back().active = active; }
    void pushStop(int32_t kind, int16_t code);
    void popStops(size_t count) { stops_.resize(stops_.size() - std::min(count, stops_.size())); }
    // After an error: no captures, no stops.
    void resetStacks()
    {
        // A throw passes over the popCapture calls, so the entries left here point to strings of
        // functions that have already been unwound.
        captures_.clear();
        stops_.clear();
    }

    Token previous_;
    Token current_;
    Token pushed_;
    // True for the prototype, where white space only separates tokens; parseFreeText turns it off
    // so that the blanks and line ends of a section survive.
    bool skipBlanks_ = true;

private:
    // Points into the caller's text, which is not copied and must live as long as the scanner.
    const char* cursor_;
    std::vector<Capture> captures_;
    std::vector<Stop> stops_;
};

// Reads the token at cursor_ and moves cursor_ past its text. At the terminating NUL it returns
// kEndToken without moving, so further calls give the end token again.
Token Scanner::scanToken()
{
    const char* p = cursor_;
    Token token;
    if (*p == 0) {
        token.kind = kEndToken;
        return token;
    }
    if (isWhite(*p)) {
        token.kind = kBlankToken;
        token.text.assign(p, 1);
    } else if (isIdentifierStart(*p)) {
        const char* end = p;
        while (isIdentifierChar(*end))
            end += charLengthAt(end);
        token.kind = kIdentifier;
        token.text.assign(p, end);
        // A keyword match replaces the identifier and takes the colon and the following white
        // space with it. This happens wherever an identifier can start, not just at the start of a
        // line.
        for (const KeywordFormat& keyword : kKeywords) {
            if (const size_t length = matchKeyword(p, keyword.text)) {
                token.kind = keyword.kind;
                token.text.assign(p, length);
                break;
            }
        }
    } else if (std::strchr(kSingleCharacters, *p)) {
        // The end of the text was handled above; strchr would otherwise find the terminating NUL
        // in the list and take it for a single character.
        token.kind = static_cast<uint8_t>(*p);
        token.text.assign(p, 1);
    } else if (*p == '.') {
        const char* end = p;
        while (*end == '.')
            ++end;
        // Exactly three dots make an ellipsis; two or four are an ordinary token.
        token.kind = end - p == 3 ? kEllipsis : kOtherToken;
        token.text.assign(p, end);
    } else if (isDigit(*p)) {
        const char* end = p;
        while (isDigit(*end))
            ++end;
        token.kind = kNumber;
        token.text.assign(p, end);
    } else {
        token.kind = kOtherToken;
        token.text.assign(p, static_cast<size_t>(charLengthAt(p)));
    }
    cursor_ += token.text.size();
    return token;
}

const Token& Scanner::nextToken()
{
    // Saved once before the loop, so a blank that is skipped never becomes the token a push-back
    // returns to.
    previous_ = current_;
    do {
        if (pushed_.kind != kNoToken) {
            current_ = std::move(pushed_);
            pushed_ = Token{};
        } else {
            current_ = scanToken();
        }
        for (Capture& capture : captures_)
            if (capture.active)
                capture.target->append(current_.text);
    } while (skipBlanks_ && current_.kind == kBlankToken);
    // Checked after current_ is set, so the catch in parse() can push back the very token that
    // caused the throw.
    for (const Stop& stop : stops_)
        if (stop.kind == current_.kind)
            throw ParseFuncException{stop.code};
    return current_;
}

void Scanner::pushBackToken(int32_t kind, const std::string& text)
{
    // The token will be appended to the captures again when it is read again, so its text is taken
    // out here. With the slot already full, nothing is stored and only current_ steps back.
    if (pushed_.kind == kNoToken) {
        for (Capture& capture : captures_)
            if (capture.active)
                removeEnd(*capture.target, current_.text.size());
        pushed_ = current_;
        if (kind != kNoToken)
            previous_ = Token{kind, text};
    }
    current_ = previous_;
}

void Scanner::expectToken(int32_t kind)
{
    if (current_.kind != kind)
        throw ParseFuncException{kDescriptionSyntaxError};
    nextToken();
}

void Scanner::pushCapture(std::string* target)
{
    // A prototype needs three captures at most: the whole syntax text, the function's declaration
    // and one parameter.
    if (captures_.size() >= kStackLimit)
        throw ParseFuncException{kDescriptionSyntaxError};
    captures_.push_back({true, target});
}

void Scanner::pushStop(int32_t kind, int16_t code)
{
    if (stops_.size() >= kStackLimit)
        throw ParseFuncException{kDescriptionSyntaxError};
    stops_.push_back({kind, code});
}

// One declaration being read.
struct Declpac {
    std::string decl;    // the declaration as captured
    std::string name;    // the last identifier met
    int16_t identCount = 0;
    int16_t starCount = 0;
    int16_t namePos = 0;   // where the name starts in decl
};

// Drives the scanner over the sections and writes straight into result_, so what was read before
// an error is kept.
class ParseFuncDesc : public Scanner {
public:
    ParseFuncDesc(const char* text, FuncDescription& result) : Scanner(text), result_(result) {}
    void parse();

private:
    std::string parseFreeText();
    std::string parseSyntaxSection();
    bool parseDeclaration(Declpac& d);
    void parsePointer(Declpac& d);
    void parseDirectDeclarator(Declpac& d);
    void parseParameterList();

    FuncDescription& result_;
    // 0 in the function's own declaration, 1 in its parameter list, 2 in the list of a
    // function-pointer parameter, whose contents are skipped.
    uint16_t paramListDepth_ = 0;
    uint16_t declDepth_ = 0;
    // Counts the parameters of the prototype and bounds the PARAMETERn sections. An error sets it
    // to 0 while the parameters already in result_ stay.
    uint16_t paramCount_ = 0;
    int declaratorDepth_ = 0;
    std::string funcName_;
    // Set once the function's own name is met; from then on a '(' at the outer level opens the
    // parameter list and not a parenthesised declarator.
    bool nameSeen_ = false;
};

void ParseFuncDesc::parse()
{
    // The block begins with the function's name. No stops are set yet, so this read outside the
    // try block cannot throw.
    funcName_ = nextToken().text;
    while (current_.kind != kEndToken) {
        try {
            nextToken();
            switch (current_.kind) {
            case kSyntaxKeyword:
                result_.syntax = parseSyntaxSection();
                break;
            case kDescriptionKeyword:
                result_.description = parseFreeText();
                break;
            case kReturnValueKeyword:
                result_.returnValue = parseFreeText();
                break;
            case kKeyWordsKeyword:
                result_.keyWords = parseFreeText();
                break;
            case kParameterKeyword: {
                const unsigned long n = parameterNumber(current_.text);
                // Read before the number is checked, so that the scanner passes the section even
                // when its text is dropped.
                std::string text = parseFreeText();
                // Only parameters the prototype declared get a description.
                if (n >= 1 && n <= paramCount_)
                    if (Parameter* parameter = result_.parameterAt(n - 1))
                        parameter->description = cutText(text, kParameterDescriptionLimit);
                break;
            }
            default:
                break;
            }
        } catch (const ParseFuncException& error) {
            result_.errorCode = error.code;
            paramCount_ = paramListDepth_ = declDepth_ = 0;
            skipBlanks_ = true;
            // Must come before the push-back, which would otherwise shorten strings through
            // captures whose targets no longer exist.
            resetStacks();
            // The token that stopped the parse is read again.
            pushBackToken(kNoToken, {});
        }
    }
}

std::string ParseFuncDesc::parseFreeText()
{
    skipBlanks_ = false;
    std::string text;
    nextToken();
    while (!isSectionKeyword(current_.kind) && current_.kind != kEndToken) {
        text += current_.text;
        nextToken();
    }
    // Hands the section keyword or the end back, so that the loop in parse() reads it next and
    // chooses the section.
    pushBackToken(kNoToken, {});
    trimEnd(text);
    skipBlanks_ = true;
    return text;
}

std::string ParseFuncDesc::parseSyntaxSection()
{
    skipBlanks_ = true;
    std::string syntax;
    pushCapture(&syntax);
    // A section keyword or the end inside the prototype is an error.
    for (int32_t kind : {kEndToken, kSyntaxKeyword, kParameterKeyword, kDescriptionKeyword, kReturnValueKeyword,
                         kKeyWordsKeyword})
        pushStop(kind, kDescriptionSyntaxError);
    // The end-of-text stop was pushed first and lies at the bottom: the function's own list drops
    // the five above it, and popStops(1) below takes the last. "int add(int a, int b);" gives the
    // return type "int", the name "add" and two parameters.
    Declpac d;
    parseDeclaration(d);
    popStops(1);
    // Popped before the push-back, so the token after the prototype, usually the semicolon, stays
    // in the syntax text.
    popCapture();
    pushBackToken(kNoToken, {});
    result_.returnType = d.decl;
    result_.name = d.name;
    return syntax;
}

// Reads one declaration, of the function or of a parameter, and leaves the token after it current.
// Returns false when there is nothing to declare: no text at all, or a plain "void".
bool ParseFuncDesc::parseDeclaration(Declpac& d)
{
    ++declDepth_;
    pushCapture(&d.decl);
    nextToken();
    parsePointer(d);
    popCapture();
    --declDepth_;
    // The token that ended the declaration is not part of it.
    removeEnd(d.decl, current_.text.size());
    if (d.identCount == 1) {
        if (paramListDepth_ == 0)
            d.decl = "int";       // the function written without a return type
        else
            d.name.clear();       // an unnamed parameter: its only word is its type
    } else if (static_cast<size_t>(d.namePos) <= d.decl.size()) {
        // Cutting the name out leaves the type: "char *s" has its name at 6 and becomes "char *".
        d.decl.erase(static_cast<size_t>(d.namePos), d.name.size());
    }
    if (d.decl.empty())
        return false;
    trim(d.decl);
    return !(d.decl == "void" && d.starCount == 0);
}

void ParseFuncDesc::parsePointer(Declpac& d)
{
    while (current_.kind == '*') {
        nextToken();
        ++d.starCount;
    }
    parseDirectDeclarator(d);
}

void ParseFuncDesc::parseDirectDeclarator(Declpac& d)
{
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& counter) : depth(counter)
        {
            // Each type word and each parenthesis costs one level, so "unsigned long int x" uses
            // four. The limit keeps long or deeply nested text from exhausting the stack.
            if (++depth > kDeclaratorDepthLimit)
                throw ParseFuncException{kDescriptionSyntaxError};
        }
        ~DepthGuard() { --depth; }
    } guard(declaratorDepth_);

    if (current_.kind == '(') {
        nextToken();
        parsePointer(d);
        nextToken();   // the closing parenthesis, passed over unchecked
    } else if (current_.kind == kIdentifier) {
        if (current_.text == "struct" || current_.text == "union" || current_.text == "enum")
            nextToken();   // the tag becomes the identifier
        d.name = current_.text;
        // The capture ends with the name just read, so its start is the length of decl less the
        // length of the name. Every further identifier overwrites both, and the last one wins.
        d.namePos = static_cast<int16_t>(d.decl.size() - std::min(d.name.size(), d.decl.size()));
        ++d.identCount;
        nameSeen_ = nameSeen_ || d.name == funcName_;
        nextToken();
        if (current_.kind == kIdentifier || current_.kind == '*')
            parsePointer(d);   // the words so far were type words
        else if (current_.kind == '(' && (paramListDepth_ != 0 || !nameSeen_))
            parsePointer(d);   // a parenthesised declarator such as (*fp)
    } else if (current_.kind == kEllipsis) {
        // The dots also pass through parseDeclaration as a parameter of type "..." without a name,
        // so they count in the parameter list.
        result_.variadic = 1;
        nextToken();
    }

    if (current_.kind == '(') {
        if (paramListDepth_ == 0 && !d.decl.empty() && d.decl.back() == '(')
            d.decl.pop_back();   // the function's own list is not part of its type
        // Only the function's or parameter's own declaration pauses; the syntax capture below it
        // still takes in the whole list.
        setTopCaptureActive(false);
        ++paramListDepth_;
        parseParameterList();
        --paramListDepth_;
        setTopCaptureActive(true);
        // Done before expectToken reads on, so a section keyword right after the closing
        // parenthesis is no error and the semicolon may be missing.
        if (paramListDepth_ == 0)
            popStops(5);   // only the end-of-text stop stays
        else
            d.decl += ")";   // a function-pointer parameter reads "void (*)()"
        expectToken(')');
    }
    if (current_.kind == '[') {
        // The brackets stay in the captured type: "int a[10]" becomes "int [10]" once the name is
        // cut out.
        do
            nextToken();
        while (current_.kind != ']' && current_.kind != kEndToken);
        expectToken(']');
    }
}

void ParseFuncDesc::parseParameterList()
{
    // Entered on the '(' itself. parseDeclaration starts by reading a token, which steps over the
    // parenthesis or the comma before each parameter.
    while (current_.kind != ')') {
        if (paramListDepth_ < 2) {
            Declpac p;
            if (!parseDeclaration(p))
                return;   // an empty list and (void) give no parameters
            result_.appendParameter({p.decl, p.name, {}});
            ++paramCount_;
            if (current_.kind == kEllipsis)
                pushBackToken(',', ",");   // "..." without a comma is the next parameter
        } else {
            nextToken();   // a function pointer's own list is passed over
            if (current_.kind == kEndToken)
                throw ParseFuncException{kDescriptionSyntaxError};
        }
    }
}

} // namespace

std::string cutText(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = 0;
    while (end < limit) {
        // With a limit of 32, a double-byte character that starts at byte 31 is left out whole and
        // the text ends after 31 bytes.
        const size_t step = static_cast<size_t>(charLengthAt(text.c_str() + end));
        if (end + step > limit)
            break;
        end += step;
    }
    return text.substr(0, end);
}

FuncDescription::FuncDescription(const char* text)
{
    ParseFuncDesc parser(text ? text : "", *this);
    parser.parse();
}

Parameter FuncDescription::getParameter(size_t n) const
{
    return n < params.size() ? params[n] : Parameter{};
}

Parameter* FuncDescription::parameterAt(size_t n)
{
    // The pointer leads into the vector and is lost when appendParameter makes it grow.
    return n < params.size() ? &params[n] : nullptr;
}

void FuncDescription::appendParameter(const Parameter& parameter)
{
    params.push_back({cutText(parameter.type, kParameterTypeLimit), cutText(parameter.name, kParameterNameLimit),
                      cutText(parameter.description, kParameterDescriptionLimit)});
}

bool startsWithSectionKeyword(const std::string& line)
{
    // The keyword must start at the first character; a line with blanks before it does not count.
    return std::any_of(std::begin(kKeywords), std::end(kKeywords),
                       [&](const KeywordFormat& keyword) { return matchKeyword(line.c_str(), keyword.text) != 0; });
}
