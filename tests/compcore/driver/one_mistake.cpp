// One mistake put into a valid program (see one_mistake.h).
#include "tests/compcore/driver/one_mistake.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// The words a declaration starts with, and the other words no name is.
const char* const kDeclarationWords[] = {"char",     "int",    "short",  "long",     "unsigned", "float",
                                         "double",   "void",   "struct", "union",    "enum",     "static",
                                         "extern",   "auto",   "register", "const",  "typedef",  "shared",
                                         "protected", "bbram", "root",   "xmem",     "volatile", "xdata",
                                         "xstring"};
const char* const kOtherWords[] = {"if",     "else",  "while",   "for",     "do",       "return",  "break",
                                   "switch", "case",  "default", "goto",    "continue", "sizeof",  "costate",
                                   "waitfor", "yield", "abort",  "waitfordone", "wfd",  "slice",   "asm"};
// Words of this dialect a program may not take as names.
const char* const kDialectWords[] = {"speed", "size", "shared", "protected", "interrupt"};

bool isWordIn(const std::string& word, const char* const* words, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (word == words[i])
            return true;
    return false;
}

template <size_t N>
bool isWordIn(const std::string& word, const char* const (&words)[N])
{
    return isWordIn(word, words, N);
}

bool isNameStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::vector<std::string> splitLines(const std::string& source)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(source);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The line's code: strings and character constants blanked to spaces
// (their quotes kept), a line comment cut; inComment carries a block
// comment from line to line.
std::string codeOf(const std::string& line, bool& inComment)
{
    std::string code = line;
    char quote = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        if (inComment) {
            if (code.compare(i, 2, "*/") == 0) {
                code[i] = code[i + 1] = ' ';
                ++i;
                inComment = false;
            } else {
                code[i] = ' ';
            }
            continue;
        }
        if (quote) {
            if (code[i] == '\\' && i + 1 < code.size()) {
                code[i] = code[i + 1] = ' ';
                ++i;
            } else if (code[i] == quote) {
                quote = 0;
            } else {
                code[i] = ' ';
            }
            continue;
        }
        if (code[i] == '"' || code[i] == '\'') {
            quote = code[i];
        } else if (code.compare(i, 2, "/*") == 0) {
            code[i] = code[i + 1] = ' ';
            ++i;
            inComment = true;
        } else if (code.compare(i, 2, "//") == 0) {
            code.erase(i);
            break;
        }
    }
    return code;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string firstWord(const std::string& code)
{
    const std::string text = trimmed(code);
    size_t end = 0;
    while (end < text.size() && isNameChar(text[end]))
        ++end;
    return text.substr(0, end);
}

enum class Brace { Block, Other };

// Whether the brackets of the code pair up within it.
bool balanced(const std::string& code)
{
    int depth = 0;
    for (char c : code) {
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == ')' || c == ']' || c == '}')
            --depth;
        if (depth < 0)
            return false;
    }
    return depth == 0;
}

// A line whose code is one whole declaration or statement.
bool standsAlone(const std::string& code, const std::string& before)
{
    const std::string text = trimmed(code);
    if (text.size() < 2 || text.back() != ';' || !balanced(text))
        return false;
    // Only one ';' (no for header, no two statements on the line).
    if (text.find(';') != text.size() - 1)
        return false;
    const std::string word = firstWord(text);
    if (word == "case" || word == "default" || word == "for" || word == "else" || word == "do" || word == "asm" ||
        word == "typedef")
        return false;
    if (!isNameStart(text[0]) && text[0] != '*' && text[0] != '(' && text[0] != '+' && text[0] != '-')
        return false;
    // It starts a statement: what stands before it ended one.
    const std::string last = trimmed(before);
    return last.empty() || last.back() == ';' || last.back() == '{' || last.back() == '}';
}

bool endsWithWord(const std::string& text, const char* word)
{
    const size_t length = std::strlen(word);
    return text.size() >= length && text.compare(text.size() - length, length, word) == 0 &&
           (text.size() == length || !isNameChar(text[text.size() - length - 1]));
}

// Whether a '{' after the text opens a block of statements (not a
// structure's members nor a value).
bool opensBlock(const std::string& before)
{
    const std::string text = trimmed(before);
    if (text.empty())
        return true;
    const char last = text.back();
    return last == ')' || last == ';' || last == '{' || last == '}' || last == ':' || endsWithWord(text, "else") ||
           endsWithWord(text, "do") || endsWithWord(text, "costate") || text.rfind("costate", 0) == 0;
}

// The braces the line opens and closes, kept on the stack; previous is the
// code line before it.
void followBraces(const std::string& code, const std::string& previous, std::vector<Brace>& braces)
{
    std::string seen = previous;
    for (char c : code) {
        if (c == '{') {
            braces.push_back(opensBlock(seen) ? Brace::Block : Brace::Other);
            seen.clear();
        } else if (c == '}') {
            if (!braces.empty())
                braces.pop_back();
            seen = "}";
        } else if (c == ';') {
            seen = ";";
        } else {
            seen += c;
        }
    }
}

bool allBlocks(const std::vector<Brace>& braces)
{
    for (Brace b : braces)
        if (b != Brace::Block)
            return false;
    return true;
}

// The line of the next token after the index (a directive is no token of
// the statement's; an "#asm" block is a statement of its own).
int nextCodeLine(const std::vector<std::string>& lines, int index)
{
    bool inComment = false;
    for (size_t i = static_cast<size_t>(index) + 1; i < lines.size(); ++i) {
        const std::string text = trimmed(codeOf(lines[i], inComment));
        if (!text.empty() && (text[0] != '#' || text.compare(0, 4, "#asm") == 0))
            return static_cast<int>(i) + 1;
    }
    return index + 1;
}

// Whether the code from `at` starts with the word.
bool wordAt(const std::string& code, size_t at, const char* word)
{
    const size_t length = std::strlen(word);
    return code.compare(at, length, word) == 0 && (at + length >= code.size() || !isNameChar(code[at + length]));
}

// The line (from 1) a '}' taken out of the line at the index (the rest of
// the line kept) is seen on. Each '}' after it closes the block one level
// further in than written, so the first token after the missing '}', or
// after a '}' written to close a block around it, stands inside that
// block: an "else" there, or a do's "while (...);", shows the '}' missing.
// Else it is seen where the next file-level item starts (a name on a
// line's first column), or at the last line.
int braceSeenLine(const std::vector<std::string>& lines, size_t index)
{
    bool inComment = false;
    bool inAsm = false;
    int depth = 0;
    int lowest = 0;
    // The next token follows the missing '}' or a '}' of a block around it.
    bool afterClose = true;
    for (size_t i = index; i < lines.size(); ++i) {
        const bool commentBefore = inComment;
        const std::string code = codeOf(lines[i], inComment);
        const std::string text = trimmed(code);
        if (text.rfind("#asm", 0) == 0)
            inAsm = true;
        if (inAsm) {
            if (text.rfind("#endasm", 0) == 0)
                inAsm = false;
            continue;
        }
        if (text.empty() || text[0] == '#')
            continue;
        // A label on the first column ("again:") stays in the function.
        const bool label = text.back() == ':' && text.find("::") == std::string::npos &&
                           text.find_first_of(" \t(") == std::string::npos;
        if (!commentBefore && isNameStart(code[0]) && !label)
            return static_cast<int>(i) + 1;
        for (size_t at = 0; at < code.size(); ++at) {
            const char c = code[at];
            if (c == ' ' || c == '\t')
                continue;
            if (afterClose) {
                afterClose = false;
                if (wordAt(code, at, "else") || (wordAt(code, at, "while") && text.back() == ';'))
                    return static_cast<int>(i) + 1;
            }
            if (c == '{') {
                ++depth;
            } else if (c == '}' && --depth < lowest) {
                lowest = depth;
                afterClose = true;
            }
        }
    }
    return static_cast<int>(lines.size());
}

// The last line (from 1) that holds code.
int lastCodeLine(const std::vector<std::string>& lines)
{
    bool inComment = false;
    int last = 1;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!trimmed(codeOf(lines[i], inComment)).empty())
            last = static_cast<int>(i) + 1;
    return last;
}

// Takes out the first '}' after the site that stands alone on its line or
// before an "else" or a do's "while" there; false when there is none in
// the site's function.
bool takeOutBrace(std::vector<std::string>& lines, size_t site, MistakeProgram& out)
{
    bool inComment = false;
    for (size_t i = site + 1; i < lines.size(); ++i) {
        const std::string text = trimmed(codeOf(lines[i], inComment));
        if (text.empty())
            continue;
        if (isNameStart(lines[i][0]) || text[0] == '#')
            return false;
        // A '}' alone, or the one before an "else" or a do's "while" on its line.
        const std::string after = firstWord(text.substr(1));
        if (text[0] != '}' || (text != "}" && after != "else" && after != "while"))
            continue;
        out.line = static_cast<int>(i) + 1;
        if (text == "}")
            lines[i].clear();
        else
            lines[i].erase(lines[i].find('}'), 1);
        out.saidLine = braceSeenLine(lines, i);
        // Seen at the end of the input: on the last line that holds code.
        if (out.saidLine == static_cast<int>(lines.size()))
            out.saidLine = lastCodeLine(lines);
        return true;
    }
    return false;
}


// The head of an if, while or switch whose condition ends the line (before
// a '{'), or a case label alone on its line.
bool isHead(const std::string& text)
{
    const std::string word = firstWord(text);
    if (word == "case")
        return text.back() == ':' && text.find(';') == std::string::npos && text.find('?') == std::string::npos;
    if (word != "if" && word != "while" && word != "switch")
        return false;
    std::string head = text;
    if (head.back() == '{')
        head = trimmed(head.substr(0, head.size() - 1));
    return !head.empty() && head.back() == ')' && balanced(head) && head.find(';') == std::string::npos;
}

// The decimal integer constants of the code (no suffix, no fraction): where
// each starts and ends.
std::vector<std::pair<size_t, size_t>> decimalConstants(const std::string& code)
{
    std::vector<std::pair<size_t, size_t>> found;
    for (size_t i = 0; i < code.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(code[i])))
            continue;
        size_t end = i;
        while (end < code.size() && std::isdigit(static_cast<unsigned char>(code[end])))
            ++end;
        const bool after = i > 0 && (isNameChar(code[i - 1]) || code[i - 1] == '.');
        const bool follows = end < code.size() && (isNameChar(code[end]) || code[end] == '.');
        const bool octal = code[i] == '0' && end - i > 1;
        if (!after && !follows && !octal && end - i <= 5)
            found.push_back({i, end});
        i = end;
    }
    return found;
}

std::string inBinary(unsigned long value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + (value & 1)));
        value >>= 1;
    } while (value);
    return "0b" + digits;
}

// The first string literal of the code: where its opening quote stands.
size_t firstLiteral(const std::string& code)
{
    for (size_t i = 0; i < code.size(); ++i)
        if (code[i] == '"' && (i == 0 || !isNameChar(code[i - 1])))
            return i;
    return std::string::npos;
}

// A type written at a declaration's start (after storage words) or in a
// cast, replaced by the form; false when the code has none of the types.
struct TypeForm {
    const char* type;
    const char* form;
};
const TypeForm kHeaderForms[] = {{"unsigned long", "uint32_t"}, {"unsigned char", "uint8_t"},
                                 {"unsigned int", "uint16_t"},  {"unsigned", "uint16_t"},
                                 {"long", "int32_t"},           {"int", "int16_t"}};
const TypeForm kLongLongForms[] = {{"unsigned long", "unsigned long long"}, {"long", "long long"}};
const TypeForm kBoolForms[] = {{"char", "bool"}};

const char* const kStorageWords[] = {"static", "const", "register", "extern", "auto", "volatile"};
const char* const kTypeWords[] = {"int", "char", "long", "short", "double", "float", "unsigned", "signed"};

// Where the type of a declaration starts, after its storage words.
size_t typeStart(const std::string& code)
{
    size_t at = code.find_first_not_of(" \t");
    for (;;) {
        if (at == std::string::npos)
            return at;
        size_t end = at;
        while (end < code.size() && isNameChar(code[end]))
            ++end;
        if (!isWordIn(code.substr(at, end - at), kStorageWords))
            return at;
        at = code.find_first_not_of(" \t", end);
    }
}

// Whether the type written at `at` is exactly `type`: the word after it
// is no type word.
bool typeAt(const std::string& code, size_t at, const char* type)
{
    const size_t length = std::strlen(type);
    if (code.compare(at, length, type) != 0 || (at + length < code.size() && isNameChar(code[at + length])))
        return false;
    size_t next = code.find_first_not_of(" \t", at + length);
    if (next == std::string::npos)
        return true;
    size_t end = next;
    while (end < code.size() && isNameChar(code[end]))
        ++end;
    return !isWordIn(code.substr(next, end - next), kTypeWords);
}

template <size_t N>
bool replaceType(const std::string& code, std::string& line, bool declaration, const TypeForm (&forms)[N])
{
    std::vector<size_t> places;
    if (declaration) {
        places.push_back(typeStart(code));
    } else {
        for (size_t i = code.find('('); i != std::string::npos; i = code.find('(', i + 1))
            places.push_back(code.find_first_not_of(" \t", i + 1));
    }
    for (size_t at : places) {
        if (at == std::string::npos)
            continue;
        for (const TypeForm& form : forms) {
            if (!typeAt(code, at, form.type))
                continue;
            // In a cast the type is closed by ')' (no pointer, no name).
            const size_t after = code.find_first_not_of(" \t", at + std::strlen(form.type));
            if (!declaration && (after == std::string::npos || code[after] != ')'))
                continue;
            line.replace(at, std::strlen(form.type), form.form);
            return true;
        }
    }
    return false;
}

// Whether a statement may be followed by another on its line: one that
// leaves (return, break, ...) would make the next unreachable.
bool goesOn(const std::string& code)
{
    const std::string word = firstWord(code);
    return word != "return" && word != "break" && word != "continue" && word != "goto";
}


// A local declared alone ("int count;") named by a word of this dialect
// that only qualifies a function, and every use of it up to the function's
// end renamed so: the word is said once, where it is declared.
bool nameLocalAfterWord(std::vector<std::string>& lines, size_t index, MistakeProgram& out)
{
    static const char* const kQualifierWords[] = {"speed", "size"};
    bool inComment = false;
    const std::string code = codeOf(lines[index], inComment);
    const std::string text = trimmed(code);
    const size_t end = text.size() - 1;
    size_t start = end;
    while (start > 0 && isNameChar(text[start - 1]))
        --start;
    const std::string name = text.substr(start, end - start);
    const std::string type = trimmed(text.substr(0, start));
    if (name.empty() || type.empty() || !isNameChar(type.back()) || isWordIn(name, kDeclarationWords))
        return false;
    const std::string word = kQualifierWords[index % 2];
    for (size_t i = index; i < lines.size(); ++i) {
        if (i > index && !lines[i].empty() && lines[i][0] == '}')
            break;
        bool lineComment = false;
        const std::string lineCode = codeOf(lines[i], lineComment);
        for (size_t at = lineCode.rfind(name); at != std::string::npos; at = at ? lineCode.rfind(name, at - 1) : std::string::npos) {
            const size_t after = at + name.size();
            const bool whole = (at == 0 || !isNameChar(lineCode[at - 1])) &&
                               (after >= lineCode.size() || !isNameChar(lineCode[after]));
            const bool member = at > 0 && (lineCode[at - 1] == '.' || (at > 1 && lineCode.compare(at - 2, 2, "->") == 0));
            if (whole && !member)
                lines[i].replace(at, name.size(), word);
            if (at == 0)
                break;
        }
    }
    out.text = joinLines(lines);
    return true;
}

}  // namespace

const char* slipName(Slip slip)
{
    switch (slip) {
    case Slip::MissingSemicolon:
        return "a missing ';'";
    case Slip::MissingParenthesis:
        return "a missing ')'";
    case Slip::UnknownName:
        return "an unknown name";
    case Slip::StrayToken:
        return "a stray token";
    case Slip::KeywordAsName:
        return "a word of the dialect as a name";
    case Slip::MissingBrace:
        return "a missing '}'";
    case Slip::BinaryConstant:
        return "a binary constant";
    case Slip::LongLongSuffix:
        return "an LL suffix";
    case Slip::WideString:
        return "a wide string";
    case Slip::SplitLiteral:
        return "a literal on two lines";
    case Slip::HeaderType:
        return "a <stdint.h> type";
    case Slip::LongLongType:
        return "long long";
    case Slip::BoolType:
        return "bool";
    case Slip::Designator:
        return "a designated initialiser";
    case Slip::MathFunction:
        return "a math function";
    case Slip::StreamName:
        return "stdout";
    case Slip::FileType:
        return "FILE";
    case Slip::LiteralOnThreeLines:
        return "a literal on three lines";
    case Slip::LiteralAfterBlankLine:
        return "a literal continued after a blank line";
    case Slip::LiteralAfterMacro:
        return "a literal continued after a macro's";
    case Slip::TwoRefusedForms:
        return "two refused forms in one declaration";
    }
    return "?";
}

const char* layoutName(SiteLayout layout)
{
    switch (layout) {
    case SiteLayout::AsWritten:
        return "as written";
    case SiteLayout::FirstColumn:
        return "on the first column";
    case SiteLayout::Labelled:
        return "labelled on the first column";
    }
    return "?";
}

std::vector<MistakeSite> mistakeSites(const std::string& source)
{
    std::vector<MistakeSite> sites;
    const std::vector<std::string> lines = splitLines(source);
    bool inComment = false;
    bool inAsm = false;
    std::vector<Brace> braces;
    std::string before;
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool commentBefore = inComment;
        const std::string code = codeOf(lines[i], inComment);
        const std::string text = trimmed(code);
        if (text.rfind("#asm", 0) == 0)
            inAsm = true;
        if (inAsm) {
            if (text.rfind("#endasm", 0) == 0)
                inAsm = false;
            before = ";";
            continue;
        }
        if (text.empty() || text[0] == '#') {
            if (!text.empty())
                before = ";";
            continue;
        }
        if (!commentBefore && !braces.empty() && allBlocks(braces) && isHead(text)) {
            sites.push_back({static_cast<int>(i) + 1,
                             firstWord(text) == "case" ? SitePlace::CaseLabel : SitePlace::Condition});
        } else if (!commentBefore && allBlocks(braces) && standsAlone(code, before)) {
            const bool declaration = isWordIn(firstWord(text), kDeclarationWords);
            const SitePlace place = braces.empty()   ? SitePlace::FileDeclaration
                                    : declaration    ? SitePlace::LocalDeclaration
                                                     : SitePlace::Statement;
            if (!(braces.empty() && !declaration))
                sites.push_back({static_cast<int>(i) + 1, place});
        }
        followBraces(code, before, braces);
        before = text;
    }
    return sites;
}

bool putMistake(const std::string& source, const MistakeSite& site, Slip slip, MistakeProgram& out,
                SiteLayout layout)
{
    std::vector<std::string> lines = splitLines(source);
    const size_t index = static_cast<size_t>(site.line) - 1;
    if (index >= lines.size())
        return false;
    if (layout != SiteLayout::AsWritten) {
        // The line moves to the first column, a statement behind a label.
        if (site.place == SitePlace::FileDeclaration || (layout == SiteLayout::Labelled && site.place != SitePlace::Statement))
            return false;
        const size_t first = lines[index].find_first_not_of(" \t");
        if (first == 0 || first == std::string::npos)
            return false;
        lines[index] = (layout == SiteLayout::Labelled ? "slip_label: " : "") + lines[index].substr(first);
    }
    bool inComment = false;
    const std::string code = codeOf(lines[index], inComment);
    std::string& line = lines[index];
    const size_t semicolon = code.rfind(';');
    const bool whole = site.place != SitePlace::Condition && site.place != SitePlace::CaseLabel;
    if (!whole && slip != Slip::BinaryConstant && slip != Slip::LongLongSuffix && slip != Slip::HeaderType)
        return false;
    if (whole && semicolon == std::string::npos)
        return false;
    out.line = site.line;
    out.saidLine = site.line;
    const bool declaration = site.place == SitePlace::FileDeclaration || site.place == SitePlace::LocalDeclaration;
    const bool statement = site.place == SitePlace::Statement;
    switch (slip) {
    case Slip::BinaryConstant:
    case Slip::LongLongSuffix: {
        const auto constants = decimalConstants(code);
        if (constants.empty())
            return false;
        const auto& at = constants[static_cast<size_t>(site.line) % constants.size()];
        if (slip == Slip::LongLongSuffix)
            line.insert(at.second, "LL");
        else
            line.replace(at.first, at.second - at.first,
                         inBinary(std::strtoul(code.substr(at.first, at.second - at.first).c_str(), nullptr, 10)));
        break;
    }
    case Slip::WideString: {
        const size_t quote = firstLiteral(code);
        if (quote == std::string::npos)
            return false;
        line.insert(quote, "L");
        break;
    }
    case Slip::SplitLiteral: {
        const size_t quote = firstLiteral(code);
        if (quote == std::string::npos || quote + 2 >= line.size() || line[quote + 1] == '\\' ||
            line[quote + 1] == '"' || line[quote + 2] == '"')
            return false;
        // "ab..." becomes "a" and, on the next line, "b...".
        const std::string indent = line.substr(0, line.find_first_not_of(" \t"));
        line.insert(quote + 2, "\"\n" + indent + "    \"");
        out.saidLine = site.line + 1;
        break;
    }
    case Slip::LiteralOnThreeLines:
    case Slip::LiteralAfterBlankLine:
    case Slip::LiteralAfterMacro: {
        const size_t quote = firstLiteral(code);
        if (quote == std::string::npos || quote + 3 >= line.size() || line[quote + 1] == '\\' ||
            line[quote + 1] == '"' || line[quote + 2] == '\\' || line[quote + 2] == '"' || line[quote + 3] == '"')
            return false;
        const std::string indent = line.substr(0, line.find_first_not_of(" \t")) + "    ";
        if (slip == Slip::LiteralOnThreeLines) {
            // "abc..." becomes "a", "b" and "c..." on three lines.
            line.insert(quote + 3, "\"\n" + indent + "\"");
            line.insert(quote + 2, "\"\n" + indent + "\"");
            out.saidLine = site.line + 1;
        } else if (slip == Slip::LiteralAfterBlankLine) {
            line.insert(quote + 2, "\"\n\n" + indent + "\"");
            out.saidLine = site.line + 2;
        } else {
            // A macro defined on the line before stands for the first character.
            const std::string first = line.substr(quote, 2) + "\"";
            line.replace(quote, 2, "SLIP_TEXT\n" + indent + "\"");
            line.insert(0, "#define SLIP_TEXT " + first + "\n");
            out.saidLine = site.line + 2;
        }
        break;
    }
    case Slip::TwoRefusedForms: {
        const auto constants = decimalConstants(code);
        const size_t assign = code.find('=');
        if (!declaration || constants.empty() || assign == std::string::npos || constants.back().first < assign)
            return false;
        // The constant first, so the type's replacement leaves its place.
        const auto& at = constants.back();
        line.replace(at.first, at.second - at.first,
                     inBinary(std::strtoul(code.substr(at.first, at.second - at.first).c_str(), nullptr, 10)));
        if (!replaceType(code, line, true, kHeaderForms))
            return false;
        break;
    }
    case Slip::HeaderType:
        if (!replaceType(code, line, declaration, kHeaderForms))
            return false;
        break;
    case Slip::LongLongType:
        if (!declaration || !replaceType(code, line, true, kLongLongForms))
            return false;
        break;
    case Slip::BoolType:
        if (!declaration || !replaceType(code, line, true, kBoolForms))
            return false;
        break;
    case Slip::Designator: {
        const size_t open = code.find("= {");
        if (!declaration || open == std::string::npos || code.find('[') > open || code.find('{', open + 3) != std::string::npos)
            return false;
        line.insert(open + 3, " [0] =");
        break;
    }
    case Slip::MathFunction:
    case Slip::StreamName:
    case Slip::FileType: {
        if (!statement || !goesOn(code))
            return false;
        line.insert(semicolon + 1, slip == Slip::MathFunction ? " sqrt(2.0);"
                                   : slip == Slip::StreamName ? " stdout;"
                                                              : " sizeof(FILE *);");
        break;
    }
    case Slip::MissingSemicolon:
        line.erase(semicolon, 1);
        out.saidLine = nextCodeLine(lines, static_cast<int>(index));
        break;
    case Slip::MissingParenthesis: {
        const size_t close = code.rfind(')');
        if (close == std::string::npos)
            return false;
        line.erase(close, 1);
        break;
    }
    case Slip::StrayToken:
        line.insert(semicolon, " @");
        break;
    case Slip::UnknownName: {
        if (site.place != SitePlace::Statement)
            return false;
        const size_t assign = code.find('=');
        if (assign == std::string::npos || code.compare(assign, 2, "==") == 0)
            return false;
        for (size_t i = assign + 1; i < semicolon; ++i) {
            if (!isNameStart(code[i]) || isNameChar(code[i - 1]))
                continue;
            size_t end = i;
            while (end < code.size() && isNameChar(code[end]))
                ++end;
            const std::string word = code.substr(i, end - i);
            size_t after = end;
            while (after < code.size() && code[after] == ' ')
                ++after;
            const bool member = code[i - 1] == '.' || (i >= 2 && code.compare(i - 2, 2, "->") == 0);
            if (member || (after < code.size() && code[after] == '(') || isWordIn(word, kDeclarationWords) ||
                isWordIn(word, kOtherWords)) {
                i = end;
                continue;
            }
            line.replace(i, end - i, "undeclared_name");
            out.text = joinLines(lines);
            return true;
        }
        return false;
    }
    case Slip::MissingBrace:
        if (site.place == SitePlace::FileDeclaration || !takeOutBrace(lines, index, out))
            return false;
        break;
    case Slip::KeywordAsName: {
        if (site.place == SitePlace::LocalDeclaration)
            return nameLocalAfterWord(lines, index, out);
        if (site.place != SitePlace::Statement)
            return false;
        const std::string word = firstWord(code);
        const size_t at = code.find_first_not_of(" \t");
        size_t after = at + word.size();
        while (after < code.size() && code[after] == ' ')
            ++after;
        if (word.empty() || isWordIn(word, kOtherWords) || after >= code.size() || code[after] != '=' ||
            code.compare(after, 2, "==") == 0)
            return false;
        const char* dialectWord = kDialectWords[static_cast<size_t>(site.line) % (sizeof kDialectWords / sizeof *kDialectWords)];
        line.replace(at, word.size(), dialectWord);
        break;
    }
    }
    out.text = joinLines(lines);
    return true;
}

std::string oneMessageProblem(const MistakeProgram& program, bool failed, const std::vector<std::string>& boxes,
                              const std::vector<ListedMessage>& messages)
{
    std::string listed;
    for (const std::string& box : boxes)
        listed += "  " + box + "\n";
    for (const ListedMessage& m : messages)
        listed += "  " + m.text + "\n";
    if (!boxes.empty())
        return "a box came up:\n" + listed;
    if (messages.size() != 1)
        return std::to_string(messages.size()) + " messages where one is due:\n" + listed;
    // An error fails the compile; a warning (a word of the dialect taken as
    // a name) lets it write its images.
    const bool warning = messages[0].text.find(": warning ") != std::string::npos;
    if (failed == warning)
        return std::string(warning ? "the compile failed on a warning:\n" : "the compile did not fail on an error:\n") +
               listed;
    if (messages[0].line != program.saidLine)
        return "the message stands on line " + std::to_string(messages[0].line) + ", not on line " +
               std::to_string(program.saidLine) + ":\n" + listed;
    return std::string();
}

uint64_t nextRandom(uint64_t& state)
{
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
}
