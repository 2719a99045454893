// One mistake put into a valid program (see one_mistake.h).
#include "tests/compcore/driver/one_mistake.h"

#include <cctype>
#include <cstring>
#include <sstream>

namespace {

// The words a declaration starts with, and the other words no name is.
const char* const kDeclarationWords[] = {"char",     "int",    "short",  "long",     "unsigned", "float",
                                         "double",   "void",   "struct", "union",    "enum",     "static",
                                         "extern",   "auto",   "register", "const",  "typedef",  "shared",
                                         "protected", "bbram", "root",   "xmem",     "volatile"};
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
// the statement's).
int nextCodeLine(const std::vector<std::string>& lines, int index)
{
    bool inComment = false;
    for (size_t i = static_cast<size_t>(index) + 1; i < lines.size(); ++i) {
        const std::string text = trimmed(codeOf(lines[i], inComment));
        if (!text.empty() && text[0] != '#')
            return static_cast<int>(i) + 1;
    }
    return index + 1;
}

// The line (from 1) a missing '}' at the index is seen on: where the next
// file-level item starts (a name on a line's first column), else the last
// line.
int braceSeenLine(const std::vector<std::string>& lines, size_t index)
{
    bool inComment = false;
    bool inAsm = false;
    for (size_t i = index + 1; i < lines.size(); ++i) {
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
        if (!commentBefore && !code.empty() && isNameStart(code[0]))
            return static_cast<int>(i) + 1;
    }
    return static_cast<int>(lines.size());
}

// Takes out the first '}' alone on its line after the site (one that an
// 'else' or a do's 'while' does not follow: those are told where they
// stand); false when there is none in the site's function.
bool takeOutBrace(std::vector<std::string>& lines, size_t site, MistakeProgram& out)
{
    bool inComment = false;
    for (size_t i = site + 1; i < lines.size(); ++i) {
        const std::string text = trimmed(codeOf(lines[i], inComment));
        if (text.empty())
            continue;
        if (isNameStart(lines[i][0]) || text[0] == '#')
            return false;
        if (text != "}")
            continue;
        const int next = nextCodeLine(lines, static_cast<int>(i));
        bool nextComment = false;
        const std::string after =
            next - 1 > static_cast<int>(i) ? firstWord(codeOf(lines[static_cast<size_t>(next) - 1], nextComment)) : "";
        if (after == "else" || after == "while")
            return false;
        out.line = static_cast<int>(i) + 1;
        out.lastLine = braceSeenLine(lines, i);
        lines[i].clear();
        return true;
    }
    return false;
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
        if (!commentBefore && allBlocks(braces) && standsAlone(code, before)) {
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

bool putMistake(const std::string& source, const MistakeSite& site, Slip slip, MistakeProgram& out)
{
    std::vector<std::string> lines = splitLines(source);
    const size_t index = static_cast<size_t>(site.line) - 1;
    if (index >= lines.size())
        return false;
    bool inComment = false;
    const std::string code = codeOf(lines[index], inComment);
    std::string& line = lines[index];
    const size_t semicolon = code.rfind(';');
    if (semicolon == std::string::npos)
        return false;
    out.line = site.line;
    out.lastLine = site.line;
    switch (slip) {
    case Slip::MissingSemicolon:
        line.erase(semicolon, 1);
        out.lastLine = nextCodeLine(lines, static_cast<int>(index));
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

std::string oneMessageProblem(const MistakeProgram& program, const std::vector<ListedMessage>& messages)
{
    std::string listed;
    for (const ListedMessage& m : messages)
        listed += "  " + m.text + "\n";
    if (messages.size() != 1)
        return std::to_string(messages.size()) + " messages where one is due:\n" + listed;
    const int line = messages[0].line;
    if (line < program.line || line > program.lastLine)
        return "the message stands on line " + std::to_string(line) + ", not on line " + std::to_string(program.line) +
               ":\n" + listed;
    return std::string();
}

uint64_t nextRandom(uint64_t& state)
{
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
}
