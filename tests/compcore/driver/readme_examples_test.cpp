// The README's section on the C this compiler reads, held to what the
// compiler does. Each example is compiled as the README writes it with
// compilefile's core (the BIOS, then the program, with the settings the IDE
// starts with): the messages the compile lists are exactly those its
// comments quote, on their lines, each with the text the message window
// shows ("..." standing for the rest of a long text), and a compile without
// a quoted error is clean. A block that starts with a module header is a
// library of the README's own: saved beside the program, its bare name added
// to a copy of the IDE's Lib.dir there, and that copy chosen as the library
// directory file, as the README tells a user. The refused forms the prose
// names are compiled from a table, each row one form and the number of the
// first message it draws, whose text the README must quote.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/base/target_cpu.h"
#include "platform/services/resource_strings.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"

#include <windows.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kSectionTitle[] = "## The C this compiler reads";
constexpr char kLibraryStart[] = "/*** beginheader";
constexpr char kProgramFolder[] = "work";

// A refused form the README's prose names, in a program of its own: the
// first message its compile lists is the error of that number, and the
// README quotes its text with the number.
struct ProseForm {
    const char* form;          // as the README writes it (blanks collapsed)
    std::string program;
    const char* libraryLine;   // added to a copy of Lib.dir beside the program; null: the IDE's
    int number;
};

// The programs of the limits: each passes one once.
std::string longArguments()
{
    std::string sum = "(1";
    while (sum.size() < 200)
        sum += " + 1";
    return "#define SUM " + sum + ")\n\nint f(int a, int b)\n{\n    return a + b;\n}\n\nint main()\n{\n"
           "    return f(SUM, SUM);\n}\n";
}

std::string manyBreaks()
{
    std::string breaks;
    for (int i = 0; i < 257; ++i)
        breaks += "        if (v)\n            break;\n";
    return "int v;\n\nint main()\n{\n    switch (v) {\n    case 0:\n" + breaks + "    }\n    return v;\n}\n";
}

std::string deepCalls()
{
    std::string nested = "1";
    for (int i = 0; i < 19; ++i)
        nested = "f(" + nested + ")";
    return "int f(int a)\n{\n    return a;\n}\n\nint main()\n{\n    return " + nested + ";\n}\n";
}

std::string deepLoops()
{
    std::string loops;
    std::string closing;
    for (int i = 0; i < 20; ++i) {
        loops += "while (v) {\n";
        closing += "}\n";
    }
    return "int v;\n\nint main()\n{\n" + loops + "v = 0;\n" + closing + "    return v;\n}\n";
}

const ProseForm kProseForms[] = {
    {"`int n = 0;`", "int main()\n{\n    int n = 0;\n    return n;\n}\n", nullptr, 412},
    {"a declaration after a statement, such as one at the start of an inner block",
     "int main()\n{\n    if (1) {\n        int i;\n        i = 0;\n    }\n    return 0;\n}\n", nullptr, 2192},
    {"`signed char c;`", "signed char c;\n\nint main()\n{\n    return 0;\n}\n", nullptr, 2194},
    {"`int (*fp)(int);`", "int main()\n{\n    int (*fp)(int);\n\n    return 0;\n}\n", nullptr, 2195},
    {"`typedef long (*lfun)(long, float);`", "typedef long (*lfun)(long, float);\n\nint main()\n{\n    return 0;\n}\n",
     nullptr, 2195},
    {"`const char *keys[4];`", "const char *keys[4];\n\nint main()\n{\n    return 0;\n}\n", nullptr, 2184},
    {"`#if defined(X)`", "#if defined(X)\nint x;\n#endif\n\nint main()\n{\n    return 0;\n}\n", nullptr, 2196},
    {"`#define LOG(fmt, ...)`", "#define LOG(fmt, ...) printf(fmt, __VA_ARGS__)\n\nint main()\n{\n    return 0;\n}\n",
     nullptr, 2197},
    {"`case -32768:` and `case 7L:`",
     "int v;\n\nint main()\n{\n    switch (v) {\n    case 7L:\n        v = 1;\n    }\n    return v;\n}\n", nullptr, 483},
    {"`register char c;`", "int main()\n{\n    register char c;\n\n    c = 1;\n    return c;\n}\n", nullptr, 411},
    {"`t = (*fp)(1);`",
     "struct T { int a; };\nstruct T mk(int v)\n{\n    struct T r;\n\n    r.a = v;\n    return r;\n}\n"
     "struct T (*fp)();\nstruct T t;\n\nint main()\n{\n    fp = mk;\n    t = (*fp)(1);\n    return t.a;\n}\n",
     nullptr, 2050},
    {"`#if NAME`", "#if NAME\nint a;\n#endif\n\nint main()\n{\n    return 0;\n}\n", nullptr, 2267},
    {"`#if 0 && (1 / 0)`", "#if 0 && (1 / 0)\nint a;\n#endif\n\nint main()\n{\n    return 0;\n}\n", nullptr, 2268},
    {"`#line 20`", "#line 20\n\nint main()\n{\n    return 0;\n}\n", nullptr, 2193},
    {"`int x; int x;`", "int x;\nint x;\n\nint main()\n{\n    return x;\n}\n", nullptr, 2269},
    {"`int temperature_sensor_calibration_offset; int temperature_sensor_calibration_origin;`",
     "int temperature_sensor_calibration_offset;\nint temperature_sensor_calibration_origin;\n\nint main()\n{\n"
     "    return 0;\n}\n",
     nullptr, 2269},
    {"A declaration of the program's own that differs from the kit's",
     "char b[10];\nchar *itoa(int v, char *s, int radix);\n\nint main()\n{\n    itoa(5, b, 10);\n    return b[0];\n}\n",
     nullptr, 3052},
    {"A call of such a function placed above the program's own declaration of it",
     "int main()\n{\n    return *ltoa(5L, \"abcdefghij\");\n}\n\n"
     "char *ltoa(long value, char *s, int radix)\n{\n    s[0] = (char)radix;\n    return s;\n}\n",
     nullptr, 3053},
    {"`1e39`", "float f;\n\nint main()\n{\n    f = 1e39;\n    return 0;\n}\n", nullptr, 453},
    {"`(const int)g`", "int g;\n\nint main()\n{\n    return (const int)g;\n}\n", nullptr, 2191},
    {"`int f(const char *s)`", "int f(const char *s)\n{\n    return *s;\n}\n\nint main()\n{\n    return f(\"a\");\n}\n",
     nullptr, 2186},
    {"`calloc(4, 1);`", "int main()\n{\n    calloc(4, 1);\n    return 0;\n}\n", nullptr, 2222},
    {"`FILE *fp;`", "FILE *fp;\n\nint main()\n{\n    fp = 0;\n    return 0;\n}\n", nullptr, 2223},
    {"`scanf`, `strtol` and `atof`", "int n;\n\nint main()\n{\n    scanf(\"%d\", &n);\n    return n;\n}\n", nullptr,
     2224},
    {"`sqrt(2.0)`", "float x;\n\nint main()\n{\n    x = sqrt(2.0);\n    return 0;\n}\n", nullptr, 2266},
    {"a call's arguments hold at most 300 characters", longArguments(), nullptr, 2265},
    {"at most 256 `break`", manyBreaks(), nullptr, 609},
    {"calls nest at most 18 deep", deepCalls(), nullptr, 610},
    {"`int ********p;`", "int ********p;\n\nint main()\n{\n    return p != 0;\n}\n", nullptr, 416},
    {"nest at most 19 deep", deepLoops(), nullptr, 612},
    {"A line that names no file", "#use \"MYLIB.LIB\"\n\nint main()\n{\n    return 0;\n}\n", "MYLIB.LIB", 2211},
    {"a library that no line names", "#use \"MYLIB.LIB\"\n\nint main()\n{\n    return 0;\n}\n", nullptr, 2002},
};

struct Example {
    int firstLine = 0;   // the README line of the block's first line
    std::string text;
};

// A message by its line, kind and number, with its text: as a comment
// quotes it, or as the compile lists it.
struct Message {
    int line = 0;
    std::string kind;
    int number = 0;
    std::string text;
};

std::string keyOf(const Message& message)
{
    return std::to_string(message.line) + ": " + message.kind + " " + std::to_string(message.number);
}

std::vector<std::string> keysOf(const std::vector<Message>& messages)
{
    std::vector<std::string> keys;
    for (const Message& message : messages)
        keys.push_back(keyOf(message));
    return keys;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The lines of the section.
std::vector<std::string> sectionLines(const std::string& readme)
{
    std::vector<std::string> section;
    bool inSection = false;
    for (const std::string& line : linesOf(readme)) {
        if (line.rfind("## ", 0) == 0)
            inSection = line == kSectionTitle;
        if (inSection)
            section.push_back(line);
    }
    return section;
}

bool isFence(const std::string& line, size_t& indent)
{
    indent = line.find("```");
    return indent != std::string::npos && line.find_first_not_of(' ') == indent;
}

// The "```c" blocks of the section, each without the indentation of its
// fence; the first line of the section is README line `firstLine`.
std::vector<Example> sectionExamples(const std::vector<std::string>& lines, int firstLine)
{
    std::vector<Example> examples;
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t fence = 0;
        if (!isFence(lines[i], fence) || lines[i].compare(fence, 4, "```c") != 0)
            continue;
        Example example;
        example.firstLine = firstLine + static_cast<int>(i) + 1;
        for (++i; i < lines.size() && lines[i].find("```") == std::string::npos; ++i)
            example.text += (lines[i].size() > fence ? lines[i].substr(fence) : std::string()) + "\n";
        examples.push_back(example);
    }
    return examples;
}

// The section's text outside the code blocks, blanks and line ends
// collapsed to single spaces.
std::string proseOf(const std::vector<std::string>& lines)
{
    std::string prose;
    bool inBlock = false;
    for (const std::string& line : lines) {
        size_t fence = 0;
        if (isFence(line, fence)) {
            inBlock = !inBlock;
            continue;
        }
        if (!inBlock)
            prose += line + " ";
    }
    return std::regex_replace(prose, std::regex("\\s+"), " ");
}

const std::regex& quoteForm()
{
    static const std::regex quote("\"([^\"]*)\" \\((error|warning) ([0-9]+)\\)");
    return quote;
}

// The messages quoted in a text (its line numbers from 1; a message of code
// is quoted in a comment).
std::vector<Message> quotedMessages(const std::vector<std::string>& lines, bool commentsOnly)
{
    std::vector<Message> quoted;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t start = commentsOnly ? lines[i].find("/*") : 0;
        if (start == std::string::npos)
            continue;
        const std::string rest = lines[i].substr(start);
        for (std::sregex_iterator it(rest.begin(), rest.end(), quoteForm()), end; it != end; ++it)
            quoted.push_back({static_cast<int>(i) + 1, (*it)[2].str(), std::stoi((*it)[3].str()), (*it)[1].str()});
    }
    std::sort(quoted.begin(), quoted.end(),
              [](const Message& a, const Message& b) { return keyOf(a) < keyOf(b); });
    return quoted;
}

// The listed messages of the program's compile, in list order; a line that
// is no listed message (a box but the normal end's) is kept as kind
// "unexpected".
std::vector<Message> listedMessages(const std::vector<std::string>& lines)
{
    static const std::regex entry(R"(\((\d+),\d+\): (error|warning) (\d+): (.*)$)");
    const std::string notice = loadResourceString(731);
    std::vector<Message> listed;
    for (const std::string& line : lines) {
        if (line.rfind("box: ", 0) == 0 && line.size() >= notice.size() &&
            line.compare(line.size() - notice.size(), notice.size(), notice) == 0)
            continue;   // the files were written: the normal end
        std::smatch match;
        if (std::regex_search(line, match, entry))
            listed.push_back({std::stoi(match[1].str()), match[2].str(), std::stoi(match[3].str()), match[4].str()});
        else
            listed.push_back({0, "unexpected", 0, line});
    }
    return listed;
}

// Whether a quoted text is the listed one, "..." standing for any text.
bool quotes(const std::string& quoted, const std::string& listed)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    std::string pattern;
    size_t from = 0;
    for (size_t dots = quoted.find("..."); ; dots = quoted.find("...", from)) {
        const std::string literal = quoted.substr(from, dots == std::string::npos ? std::string::npos : dots - from);
        pattern += std::regex_replace(literal, special, "\\$&");
        if (dots == std::string::npos)
            break;
        pattern += ".*";
        from = dots + 3;
    }
    return std::regex_match(listed, std::regex(pattern));
}

std::string useName(const std::string& text)
{
    static const std::regex use(R"re(#use\s+"([^"]+)")re");
    std::smatch match;
    return std::regex_search(text, match, use) ? match[1].str() : std::string();
}

class ReadmeExamplesTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        CreateDirectoryA(folder_.file("bios").c_str(), nullptr);
        folder_.copyIn(testProgramDir() + "..\\fixtures\\target\\bios\\PallexBios.c", "bios\\PallexBios.c");
        CreateDirectoryA(folder_.file(kProgramFolder).c_str(), nullptr);
        const std::string readme = fileBytes(testProgramDir() + "..\\fixtures\\README.md");
        const std::vector<std::string> lines = linesOf(readme);
        const auto title = std::find(lines.begin(), lines.end(), kSectionTitle);
        section_ = sectionLines(readme);
        sectionStart_ = static_cast<int>(title - lines.begin()) + 1;
    }

    std::string programFile(const std::string& name) const
    {
        return folder_.file(std::string(kProgramFolder) + "\\" + name);
    }

    // A library directory file beside the program: the IDE's Lib.dir with
    // the line added.
    std::string directoryCopyWith(const std::string& line) const
    {
        const std::string copy = programFile("Lib.dir");
        writeFileBytes(copy, fileBytes(folder_.file("Lib.dir")) + line + "\r\n");
        return copy;
    }

    // Compiles a program of the program's folder, with the IDE's folder
    // holding the kit and, unless another is named, its Lib.dir.
    std::vector<Message> compile(const std::string& name, const std::string& text, const std::string& libDir,
                                 int& code)
    {
        writeFileBytes(programFile(name), text);
        CompileFileOptions options;
        options.cpu = kMakerCpu;
        options.ideFolder = folder_.path();
        options.libDir = libDir.empty() ? folder_.file("Lib.dir") : libDir;
        options.bios = folder_.file("bios\\PallexBios.c");
        options.program = programFile(name);
        std::vector<std::string> lines;
        code = compileFileToImages(options, lines);
        return listedMessages(lines);
    }

    std::vector<std::string> section_;
    int sectionStart_ = 0;
};

TEST_F(ReadmeExamplesTest, EachExampleCompilesWithTheMessagesItsCommentsQuote)
{
    const std::vector<Example> examples = sectionExamples(section_, sectionStart_);
    ASSERT_GE(examples.size(), 10u) << "the section or its examples were not found";

    std::vector<const Example*> libraries;
    int programs = 0;
    for (const Example& example : examples) {
        SCOPED_TRACE("the example at README.md line " + std::to_string(example.firstLine));
        if (example.text.rfind(kLibraryStart, 0) == 0) {
            libraries.push_back(&example);
            continue;
        }
        std::string libDir;
        const std::string name = useName(example.text);
        if (!name.empty()) {
            ASSERT_FALSE(libraries.empty()) << "no library block before the #use of " << name;
            writeFileBytes(programFile(name), libraries.back()->text);
            libDir = directoryCopyWith(name);
            libraries.pop_back();
        }
        int code = 0;
        const std::vector<Message> listed =
            compile("example" + std::to_string(++programs) + ".c", example.text, libDir, code);
        const std::vector<Message> quoted = quotedMessages(linesOf(example.text), true);
        std::vector<Message> sorted = listed;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Message& a, const Message& b) { return keyOf(a) < keyOf(b); });
        ASSERT_EQ(keysOf(sorted), keysOf(quoted)) << (listed.empty() ? "" : listed.front().text);
        for (size_t i = 0; i < quoted.size(); ++i)
            EXPECT_TRUE(quotes(quoted[i].text, sorted[i].text))
                << keyOf(quoted[i]) << ": the README quotes \"" << quoted[i].text << "\", the compile lists \""
                << sorted[i].text << "\"";
        const bool errorQuoted = std::any_of(quoted.begin(), quoted.end(),
                                             [](const Message& m) { return m.kind == "error"; });
        EXPECT_EQ(code, errorQuoted ? kCompileFailed : kCompileClean);
    }
    EXPECT_TRUE(libraries.empty()) << "a library block no #use names";
}

TEST_F(ReadmeExamplesTest, EachRefusedFormOfTheProseDrawsTheMessageItQuotes)
{
    const std::string prose = proseOf(section_);
    const std::vector<Message> quoted = quotedMessages({prose}, false);
    std::vector<int> covered;
    int programs = 0;
    for (const ProseForm& row : kProseForms) {
        SCOPED_TRACE(row.form);
        EXPECT_NE(prose.find(row.form), std::string::npos) << "the README does not name the form";
        const std::string libDir = row.libraryLine ? directoryCopyWith(row.libraryLine) : std::string();
        int code = 0;
        std::vector<Message> listed = compile("form" + std::to_string(++programs) + ".c", row.program, libDir, code);
        // A box of the library directory's load comes before the list.
        listed.erase(std::remove_if(listed.begin(), listed.end(),
                                    [](const Message& m) { return m.kind == "unexpected"; }),
                     listed.end());
        EXPECT_EQ(code, kCompileFailed);
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed.front().kind + " " + std::to_string(listed.front().number),
                  "error " + std::to_string(row.number))
            << listed.front().text;
        const bool quotedRight = std::any_of(quoted.begin(), quoted.end(), [&](const Message& m) {
            return m.kind == "error" && m.number == row.number && quotes(m.text, listed.front().text);
        });
        EXPECT_TRUE(quotedRight) << "no quote of \"" << listed.front().text << "\" (error " << row.number << ")";
        covered.push_back(row.number);
        DeleteFileA(programFile("Lib.dir").c_str());
    }
    // Every message the prose quotes is one of a row's.
    for (const Message& message : quoted)
        EXPECT_NE(std::find(covered.begin(), covered.end(), message.number), covered.end())
            << "the prose quotes \"" << message.text << "\" (" << message.kind << " " << message.number
            << ") with no form that draws it";
}

}  // namespace
