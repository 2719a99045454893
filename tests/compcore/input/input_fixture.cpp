/*
 * Gives each test a clean reading head and feeds it lines held in memory. SetUp builds the tables,
 * resets the preprocessor and installs a supplier that walks through the lines given to setLines;
 * TearDown puts the normal supplier back and clears the global state. readAll then drives that
 * supplier through the logical line reader and the directives. The lines, the next index and the
 * numbering switch are shared by the whole process, so setLines restarts them together.
 */
#include "tests/compcore/input/input_fixture.h"

#include "compcore/base/target_cpu.h"
#include "compcore/input/directives.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/limits_file.h"
#include "tests/compcore/support/reading_head_start.h"

#include <cstring>

namespace {

// Used only when no symbol limit is set yet; a limit that is already there is kept.
constexpr uint16_t kTestSymbolLimit = 2000;

std::vector<std::string> gTestLines;
size_t gNextTestLine = 0;
bool gStoreLineIndex = true;

const char* testLineSupplier()
{
    if (gNextTestLine >= gTestLines.size())
        return nullptr;
    // The index is stored before it moves on, so the counter names the line being returned: 0 for
    // the first. The returned pointer stays valid only until setLines replaces the lines.
    if (gStoreLineIndex)
        currentLineCounter() = static_cast<uint16_t>(gNextTestLine);
    return gTestLines[gNextTestLine++].c_str();
}

bool shiftJisLead(uint8_t code)
{
    return (code >= 0x81 && code <= 0x9F) || (code >= 0xE0 && code <= 0xFC);
}

bool asciiAlphabetic(uint8_t code)
{
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
}

}  // namespace

void InputTest::SetUp()
{
    buildCharClassTable();
    // Remembers who allocated the tables, so that TearDown releases only what this test created.
    ownsCompileTables_ = !compileTablesAllocated();
    if (ownsCompileTables_) {
        if (gLimitSym == 0)
            gLimitSym = kTestSymbolLimit;
        initCompilerTables();
    }
    startReadingHead();
    resetPreprocessorInput();
    setLines({});
    gPhysicalLineSupplier = testLineSupplier;
    setText("");
}

void InputTest::TearDown()
{
    gPhysicalLineSupplier = nextSourceLine;
    resetPreprocessorInput();
    releasePreprocessorStatics();
    gBlockStack.clear();
    gWatchCompileMode = 0;
    gTempCompileMode = 0;
    gSuppressErrors = 0;
    if (ownsCompileTables_)
        releaseCompileTables();
    ownsCompileTables_ = false;
}

void InputTest::setLines(std::vector<std::string> lines)
{
    // New lines are a new input, as a compile's start makes them.
    resetMacroNesting();
    gTestLines = std::move(lines);
    gNextTestLine = 0;
    gStoreLineIndex = true;
}

void InputTest::setUnnumberedLines(std::vector<std::string> lines)
{
    // setLines turns numbering on, so the switch must be cleared after it, not before.
    setLines(std::move(lines));
    gStoreLineIndex = false;
}

std::vector<std::string> InputTest::readAll()
{
    std::vector<std::string> passed;
    for (;;) {
        readLogicalLine();
        processDirectives();
        // The end flag alone does not stop the loop, because the last line can arrive together
        // with it. Only an empty line at the end of input asks for more input, and reading stops
        // when there is none.
        if (gEndOfInput && *gSourceCursor == 0) {
            if (continueAfterProgramEnd())
                continue;
            return passed;
        }
        passed.push_back(gSourceCursor);
    }
}

std::vector<std::string> InputTest::messages()
{
    std::vector<std::string> texts;
    for (const Listed& entry : listed())
        texts.push_back(messageOf(entry));
    return texts;
}

void InputTest::setText(const std::string& text)
{
    ownText_ = text;
    // The added terminator keeps the string from being empty, so there is a first character to
    // point at even for "". The cursor points into the member, so the text lasts until the next
    // setText.
    ownText_.push_back('\0');
    setLineStart(&ownText_[0]);
    gLineMap = nullptr;
    gColumnMap = nullptr;
}

std::vector<Listed> InputTest::listed()
{
    std::vector<Listed> entries;
    for (const sError* entry = gErrorState.head; entry; entry = entry->next)
        entries.push_back({entry->kind, entry->line, entry->column, entry->text});
    return entries;
}

std::string InputTest::messageOf(const Listed& entry)
{
    // Texts 809 and 743 put the file and the kind before the message.
    const std::string prefix = entry.kind == kErrorKind ? "ERROR: ERROR: " : "ERROR: WARNING: ";
    // A text without the expected prefix comes back whole, such as one that starts with "PROG.C:
    // WARNING: ".
    if (entry.text.compare(0, prefix.size(), prefix) == 0)
        return entry.text.substr(prefix.size());
    return entry.text;
}

ShiftJisClasses::ShiftJisClasses() : previous_(setCharClassTests({shiftJisLead, asciiAlphabetic}))
{
    buildCharClassTable();
}

ShiftJisClasses::~ShiftJisClasses()
{
    // The old tests must be back before the table is rebuilt, or it would keep the double-byte
    // classes for later tests.
    setCharClassTests(previous_);
    buildCharClassTable();
}
