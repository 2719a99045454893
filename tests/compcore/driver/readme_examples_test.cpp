// The examples of the README's section on the C this compiler reads, each
// compiled as the README writes it with compilefile's core (the BIOS, then
// the program, with the settings the IDE starts with): the messages the
// compile lists are exactly those its comments name, on their lines, and a
// compile without a named error is clean. A block that starts with a module
// header is a library of the README's own, listed in the library directory
// under the name the next "#use" gives it.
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

struct Example {
    int firstLine = 0;   // the README line of the block's first line
    std::string text;
};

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

// The "```c" blocks of the section, each without the indentation of its fence.
std::vector<Example> sectionExamples(const std::string& readme)
{
    const std::vector<std::string> lines = linesOf(readme);
    std::vector<Example> examples;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("## ", 0) == 0)
            inSection = lines[i] == kSectionTitle;
        const size_t fence = lines[i].find("```c");
        if (!inSection || fence == std::string::npos || lines[i].find_first_not_of(' ') != fence)
            continue;
        Example example;
        example.firstLine = static_cast<int>(i) + 2;
        for (++i; i < lines.size() && lines[i].find("```") == std::string::npos; ++i)
            example.text += (lines[i].size() > fence ? lines[i].substr(fence) : std::string()) + "\n";
        examples.push_back(example);
    }
    return examples;
}

// "LINE: error|warning NNN" for each message a comment names, in line order.
std::vector<std::string> namedMessages(const std::string& text)
{
    static const std::regex message("(error|warning) ([0-9]+)");
    std::vector<std::string> named;
    const std::vector<std::string> lines = linesOf(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t comment = lines[i].find("/*");
        if (comment == std::string::npos)
            continue;
        const std::string rest = lines[i].substr(comment);
        for (std::sregex_iterator it(rest.begin(), rest.end(), message), end; it != end; ++it)
            named.push_back(std::to_string(i + 1) + ": " + (*it)[1].str() + " " + (*it)[2].str());
    }
    std::sort(named.begin(), named.end());
    return named;
}

// "LINE: error|warning NNN" of each listed message of the program's compile.
std::vector<std::string> listedMessages(const std::vector<std::string>& lines)
{
    static const std::regex entry(R"(\((\d+),\d+\): (error|warning) (\d+):)");
    const std::string notice = loadResourceString(731);
    std::vector<std::string> listed;
    for (const std::string& line : lines) {
        if (line.rfind("box: ", 0) == 0 && line.size() >= notice.size() &&
            line.compare(line.size() - notice.size(), notice.size(), notice) == 0)
            continue;   // the files were written: the normal end
        std::smatch match;
        if (std::regex_search(line, match, entry))
            listed.push_back(match[1].str() + ": " + match[2].str() + " " + match[3].str());
        else
            listed.push_back("unexpected: " + line);
    }
    std::sort(listed.begin(), listed.end());
    return listed;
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
    }

    int compile(const std::string& program, std::vector<std::string>& lines)
    {
        CompileFileOptions options;
        options.cpu = kMakerCpu;
        options.libDir = folder_.file("Lib.dir");
        options.bios = folder_.file("bios\\PallexBios.c");
        options.program = folder_.file(program);
        return compileFileToImages(options, lines);
    }
};

TEST_F(ReadmeExamplesTest, EachExampleCompilesWithTheMessagesItsCommentsName)
{
    const std::string readme = fileBytes(testProgramDir() + "..\\fixtures\\README.md");
    ASSERT_FALSE(readme.empty());
    const std::vector<Example> examples = sectionExamples(readme);
    ASSERT_GE(examples.size(), 6u) << "the section or its examples were not found";

    std::vector<const Example*> libraries;
    int programs = 0;
    for (const Example& example : examples) {
        SCOPED_TRACE("the example at README.md line " + std::to_string(example.firstLine));
        if (example.text.rfind(kLibraryStart, 0) == 0) {
            libraries.push_back(&example);
            continue;
        }
        const std::string name = useName(example.text);
        if (!name.empty()) {
            ASSERT_FALSE(libraries.empty()) << "no library block before the #use of " << name;
            folder_.addFile(name, libraries.back()->text);
            folder_.addFile("Lib.dir", fileBytes(folder_.file("Lib.dir")) + name + "\n");
            libraries.pop_back();
        }
        const std::string program = "example" + std::to_string(++programs) + ".c";
        folder_.addFile(program, example.text);
        std::vector<std::string> lines;
        const int code = compile(program, lines);
        const std::vector<std::string> named = namedMessages(example.text);
        EXPECT_EQ(listedMessages(lines), named);
        const bool errorNamed = std::any_of(named.begin(), named.end(), [](const std::string& m) {
            return m.find(": error ") != std::string::npos;
        });
        EXPECT_EQ(code, errorNamed ? kCompileFailed : kCompileClean);
    }
    EXPECT_TRUE(libraries.empty()) << "a library block no #use names";
}

}  // namespace
