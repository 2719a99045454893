// Whole compiles of programs after a BIOS compile: what each outcome writes,
// the breakpoint file's errors, Cancel and the error limit, the stack fields
// and ticks, the refused source names and the unreadable source.
#include "tests/compcore/driver/driver_fixture.h"

#include "tests/support/in_memory_editor.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/memory_map.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compile_entry.h"
#include "compcore/driver/compile_info.h"
#include "compcore/image/image_log.h"
#include "compcore/input/source_editors.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/macro_table.h"
#include "platform/services/busy_lines.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <string>

namespace {

// These tests run whole compiles in the fixture's folder and then look at the returned status, the
// listed messages, the files written and the globals left behind. Value 2 in the status marks a
// failed compile, while Cancel and an output file that cannot be opened arrive as exceptions.
// Tests that hand a program to compileFile first need a BIOS compile without that bit; the test of
// refused source names does without one. Several tests compile again after a failure, to show that
// no state carries over.
constexpr char kProgram[] = "#asm\nmain::\n    ld bc,0x1234\n    ret\n#endasm\n";

class CompileDriverTest : public DriverTest {};

TEST_F(CompileDriverTest, ASuccessfulProgramWritesEveryFile)
{
    ASSERT_EQ(compileText(kProgram), 0);
    // PallexBios.map is in the list because the BIOS compile leaves its own map beside the
    // program's files.
    for (const char* name : {"prog.brk", "prog.rom", "prog.BDL", "prog.HDL", "prog.map", "PallexBios.map"})
        EXPECT_TRUE(exists(name)) << name;
    // Null pointers here mean that the compile has let go of both output files by the time it
    // returns.
    EXPECT_EQ(gBrkFile, nullptr);
    EXPECT_EQ(gRomLog, nullptr);
    EXPECT_NE(gProgramEntry.offset, 0);
}

TEST_F(CompileDriverTest, ErrorsStillWriteTheBreakpointFileButNoImage)
{
    const int status = compileText("#asm\nmain::\n    frobnicate a\n    ret\n#endasm\n");
    // The status 3 has value 2 for the failure and value 1 set as well; other tests mask with 2
    // where only the failure matters.
    EXPECT_EQ(status, 3);
    EXPECT_TRUE(exists("prog.brk"));
    EXPECT_FALSE(exists("prog.BDL"));
    EXPECT_EQ(gRomLog, nullptr);
}

TEST_F(CompileDriverTest, AProgramWithoutMainFailsAfterTheMapFile)
{
    // The assembly itself is valid, so the missing main is found late: the map file is already
    // written, but no prog.BDL follows.
    const int status = compileText("#asm\nnotmain::\n    ret\n#endasm\n");
    EXPECT_EQ(status & 2, 2);
    EXPECT_TRUE(listed(745)) << joined();
    EXPECT_TRUE(exists("prog.map"));
    EXPECT_FALSE(exists("prog.BDL"));
}

TEST_F(CompileDriverTest, UndefinedLabelsAreReportedOnlyWithoutOtherErrors)
{
    compileText("#asm\nmain::\n    call nowhere\n    ret\n#endasm\n");
    EXPECT_TRUE(listed(785, "nowhere")) << joined();
    // The same undefined call now stands beside a bad instruction, and message 785 must stay away.
    // The check for a non-empty list shows that the other error was reported, so the silence does
    // not come from a clean compile.
    compileText("#asm\nmain::\n    call nowhere\n    frobnicate a\n    ret\n#endasm\n");
    EXPECT_FALSE(listed(785, "nowhere")) << joined();
    EXPECT_FALSE(messages().empty());
}

TEST_F(CompileDriverTest, AReadOnlyBreakpointFileAndAMissingFolderAreNamed)
{
    ASSERT_EQ(compileBios() & 2, 0);
    folder_.addFile("prog.c", kProgram);
    folder_.addFile("prog.brk", "");
    SetFileAttributesA(folder_.file("prog.brk").c_str(), FILE_ATTRIBUTE_READONLY);
    // A read-only attribute alone does not stop a privileged test run from
    // writing; the file is also held open without sharing.
    HANDLE held = CreateFileA(folder_.file("prog.brk").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        compileFile("prog.c");
        // ADD_FAILURE records the failure without leaving the test, so the handle is still closed
        // and the attribute reset below.
        ADD_FAILURE() << "no exception";
    } catch (const xFileOpen& error) {
        EXPECT_EQ(error.messageNumber(), 5146u);
        EXPECT_EQ(std::string(error.fileName()), folder_.file("prog.brk"));
    }
    CloseHandle(held);
    // Windows does not delete a read-only file, so the attribute must go before the folder can be
    // cleared.
    SetFileAttributesA(folder_.file("prog.brk").c_str(), FILE_ATTRIBUTE_NORMAL);

    try {
        compileFile("missing\\prog.c");
        ADD_FAILURE() << "no exception";
    } catch (const xFileOpen& error) {
        // A missing folder has its own message number, and the exception names the folder with its
        // trailing backslash instead of the file.
        EXPECT_EQ(error.messageNumber(), 5147u);
        EXPECT_EQ(std::string(error.fileName()), folder_.file("missing\\"));
    }
}

// Counts the polls of one compile; a test must set it to 0 before it installs the poll function,
// or the throw comes at the wrong poll or not at all.
int gPolls = 0;

// The first poll changes a memory limit; the third presses Cancel.
void cancelAtTheThirdPoll()
{
    ++gPolls;
    // The altered limit gives the compile something to put back: without this change, the later
    // comparison of rams would pass even if nothing were restored.
    if (gPolls == 1)
        gMemoryMap.rams = 0x55;
    if (gPolls == 3)
        throw xUserCancel(__FILE__, __LINE__);
}

// A program whose code is written in several pieces (each piece polls).
std::string longProgram()
{
    // The 100 lines give 1600 data bytes, enough that the compile polls at least three times while
    // writing them.
    std::string text = "#asm\nmain::\n";
    for (int line = 0; line < 100; ++line)
        text += "    db 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n";
    return text + "    ret\n#endasm\n";
}

TEST_F(CompileDriverTest, CancelAndTheErrorLimitEndTheCompileAndTheNextIsClean)
{
    ASSERT_EQ(compileBios() & 2, 0);
    folder_.addFile("prog.c", longProgram());
    const uint16_t rams = gMemoryMap.rams;
    gPolls = 0;
    // The setter returns the function installed before, which goes back in right after the compile
    // so that later compiles are not cancelled.
    const BusyPollFunction saved = setBusyPollFunction(cancelAtTheThirdPoll);
    EXPECT_THROW(compileFile("prog.c"), xUserCancel);
    setBusyPollFunction(saved);
    // Exactly 3 also shows that no further poll ran after the exception.
    EXPECT_EQ(gPolls, 3);
    EXPECT_TRUE(exists("prog.brk"));
    EXPECT_EQ(gBrkFile, nullptr);
    EXPECT_EQ(gRomLog, nullptr);
    EXPECT_EQ(gMemoryMap.rams, rams);
    EXPECT_EQ(gCompileInfo.stackOrigin, 0xD000);
    EXPECT_EQ(gCompileInfo.stackEnd, 0xDFFF);

    // The earlier compile was cancelled and this one ends at #fatal, so no prog.BDL can exist yet;
    // the good compile below is the first to write one.
    EXPECT_EQ(compileText("#fatal enough\n" + std::string(kProgram)) & 2, 2);
    EXPECT_EQ(gRomLog, nullptr);
    EXPECT_FALSE(exists("prog.BDL"));

    EXPECT_EQ(compileText(kProgram), 0);
    EXPECT_TRUE(exists("prog.BDL"));
}

// A compile that ends in error leaves no image a user could take for the
// program: the last good compile's image files stay byte for byte, and
// without one there is none. Ended by an error in the pass, by the error
// limit (#fatal), after the pass (no main) and by Cancel; each after a good
// compile and in a folder without one.
TEST_F(CompileDriverTest, AFailedCompileLeavesTheEarlierImageWholeOrNone)
{
    // prog.bin and prog.HEX may be absent after a good compile, which is why only three files are
    // required further down.
    const char* const images[] = {"prog.rom", "prog.BDL", "prog.HDL", "prog.bin", "prog.HEX"};
    struct Ending {
        const char* name;
        std::string text;
        bool cancelled;
    };
    const Ending endings[] = {
        {"an error", "#asm\nmain::\n    frobnicate a\n    ret\n#endasm\n", false},
        {"the error limit", "#fatal enough\n" + std::string(kProgram), false},
        {"no main", "#asm\nnotmain::\n    ret\n#endasm\n", false},
        {"Cancel", longProgram(), true},
    };
    ASSERT_EQ(compileBios() & 2, 0);
    for (const Ending& ending : endings) {
        for (const bool earlier : {true, false}) {
            SCOPED_TRACE(std::string(ending.name) + (earlier ? " after a good compile" : " alone"));
            // The images of the row before must go, or a run without an earlier compile would find
            // them and fail.
            for (const char* name : images)
                DeleteFileA(folder_.file(name).c_str());
            // Name and bytes are kept together, so one comparison at the end catches a file that
            // appeared, vanished or changed. Without an earlier compile the list stays empty, and
            // the failed compile must then leave no image at all.
            std::vector<std::pair<std::string, std::string>> before;
            if (earlier) {
                folder_.addFile("prog.c", kProgram);
                ASSERT_EQ(compileFile("prog.c") & 2, 0) << joined();
                for (const char* name : images)
                    if (exists(name))
                        before.emplace_back(name, fileBytes(folder_.file(name)));
                ASSERT_GE(before.size(), 3u);
            }
            folder_.addFile("prog.c", ending.text);
            if (ending.cancelled) {
                gPolls = 0;
                const BusyPollFunction saved = setBusyPollFunction(cancelAtTheThirdPoll);
                EXPECT_THROW(compileFile("prog.c"), xUserCancel);
                setBusyPollFunction(saved);
                // Three polls prove that the compile got as far as writing code before Cancel; an
                // earlier end would say nothing about a half-written image.
                ASSERT_EQ(gPolls, 3) << "cancelled while the image was written";
            } else {
                EXPECT_EQ(compileFile("prog.c") & 2, 2);
            }
            std::vector<std::pair<std::string, std::string>> after;
            for (const char* name : images)
                if (exists(name))
                    after.emplace_back(name, fileBytes(folder_.file(name)));
            EXPECT_TRUE(after == before) << after.size() << " image files, " << before.size() << " before";
        }
    }
}

TEST_F(CompileDriverTest, TheStackOriginComesFromANumericStackorg)
{
    struct Case {
        const char* lines;
        uint16_t origin;
    };
    // A numeric STACKORG is taken as it is, while a body that is no number, or no macro at all,
    // gives 0xD000. The end stays at 0xDFFF, so the first row's stack spans 0x2000 bytes and the
    // others' 0x1000.
    const Case cases[] = {
        {"#undef STACKORG\n#define STACKORG 0xC000\n", 0xC000},
        {"#undef STACKORG\n#define STACKORG foo\n", 0xD000},
        {"#undef STACKORG\n", 0xD000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ASSERT_EQ(compileText(c.lines + std::string(kProgram)), 0);
        EXPECT_EQ(gCompileInfo.stackOrigin, c.origin);
        EXPECT_EQ(gMemoryMap.stackOrigin, c.origin);
        EXPECT_EQ(gCompileInfo.stackEnd, 0xDFFF);
        EXPECT_EQ(gMemoryMap.stackEnd, 0xDFFF);
    }
}

TEST_F(CompileDriverTest, WithoutTimeStampBothTicksAreAllOnes)
{
    gIncludeTimeStamp = 0;
    ASSERT_EQ(compileText(kProgram), 0);
    EXPECT_EQ(gCompileInfo.startTicks, kNoTicks);
    EXPECT_EQ(gCompileInfo.endTicks, kNoTicks);
    gIncludeTimeStamp = 1;
    ASSERT_EQ(compileText(kProgram), 0);
    EXPECT_NE(gCompileInfo.startTicks, kNoTicks);
    // Equal ticks are allowed, since a short compile can start and end within one tick.
    EXPECT_GE(gCompileInfo.endTicks, gCompileInfo.startTicks);
}

TEST_F(CompileDriverTest, AnOddXmemEndIsPaddedWithAZero)
{
    // The single byte 0x55 leaves the xmem code at an odd end, which calls for one byte of
    // padding.
    ASSERT_EQ(compileText(std::string(kProgram) + "#asm xmem\nxfun::\n    db 0x55\n#endasm\n"), 0);
    EmitCache& xmem = *gEmitCacheTable[kXmemCodeCache];
    EXPECT_EQ(xmem.current().offset & 1, 0);
    // current() is the address after the last byte written, so one back is the padding and two
    // back is the 0x55.
    const ADDR24 padding = addr24Add(xmem.current(), -1);
    EXPECT_EQ(xmem.readByteAt(padding), 0x00);
    EXPECT_EQ(xmem.readByteAt(addr24Add(padding, -1)), 0x55);
}

TEST_F(CompileDriverTest, ACompileNeverWritesOverItsOwnSource)
{
    // Each name is one the compile would write itself for a source called prog; the mixed case
    // shows that the match ignores case, as Windows file names do.
    for (const char* name : {"prog.brk", "PROG.ROM", "prog.Bdl", "prog.hdl", "prog.bin", "prog.HEX", "prog.map"}) {
        SCOPED_TRACE(name);
        folder_.addFile(name, kProgram);
        const std::vector<std::string> before = folder_.files();
        EXPECT_EQ(compileFile(name), 3);
        EXPECT_TRUE(listed(2160, folder_.file(name).c_str())) << joined();
        // The same list of files as before shows that the refusal comes before any output is
        // created.
        EXPECT_EQ(folder_.files(), before);
        EXPECT_EQ(fileBytes(folder_.file(name)), kProgram);
        DeleteFileA(folder_.file(name).c_str());
    }
}

TEST_F(CompileDriverTest, AMissingSourceIsListedAndFails)
{
    // The program.
    ASSERT_EQ(compileBios() & 2, 0);
    EXPECT_EQ(compileFile("absent.c") & 2, 2);
    EXPECT_TRUE(listed(5023, folder_.file("absent.c").c_str())) << joined();

    // The BIOS.
    ASSERT_TRUE(DeleteFileA(folder_.file("PallexBios.c").c_str()));
    EXPECT_EQ(compileBios() & 2, 2);
    EXPECT_TRUE(listed(5023, folder_.file("PallexBios.c").c_str())) << joined();
}

TEST_F(CompileDriverTest, AModifiedEditorBufferIsCompiledInsteadOfTheFile)
{
    // The file on disk tests for the position macros that only a compile
    // of the file itself sets; the editor's copy adds a macro.
    const std::string text =
        fileBytes(folder_.file("PallexBios.c")) + "#ifdef __DATE__\n#define SAW_DATE 1\n#endif\n";
    folder_.addFile("PallexBios.c", text);
    std::vector<std::string> lines;
    // Splits the text at line feeds and leaves them out. A final line feed moves start to
    // text.size() and ends the loop, so no empty last line is added; without one, substr takes the
    // rest of the text.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    lines.push_back("#define FROM_EDITOR 1");

    for (const bool modified : {true, false}) {
        SCOPED_TRACE(modified ? "modified" : "saved");
        // The name is given in capitals, so the editor must be found without regard to case.
        setInMemoryEditor(folder_.file("PALLEXBIOS.C").c_str(), lines);
        setInMemoryDebugEditor(modified);
        ASSERT_EQ(compileBios() & 2, 0);
        // Exactly one macro shows which text was read: FROM_EDITOR stands only in the editor's
        // lines, and SAW_DATE needs __DATE__, which is not defined when the buffer is compiled.
        EXPECT_EQ(macroBody("FROM_EDITOR") != nullptr, modified);
        EXPECT_EQ(macroBody("SAW_DATE") != nullptr, !modified);
    }
}

}  // namespace
