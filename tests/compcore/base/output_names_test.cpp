// The names of a compile's files beside its source: the extension replaced
// in the file name only, the spellings the files are created with, the
// names a compile refuses as its source, and which make up an image.
#include "compcore/base/output_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OutputNames, TheExtensionIsReplacedInTheFileNameOnly)
{
    struct Case {
        const char* source;
        CompileOutput kind;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\work\\prog.c", CompileOutput::Breakpoints, "C:\\work\\prog.brk"},
        {"C:\\work\\prog.c", CompileOutput::ImageLog, "C:\\work\\prog.rom"},
        {"C:\\work\\prog.c", CompileOutput::DownloadImage, "C:\\work\\prog.BDL"},
        {"C:\\work\\prog.c", CompileOutput::DownloadHex, "C:\\work\\prog.HDL"},
        {"C:\\work\\prog.c", CompileOutput::Bin, "C:\\work\\prog.bin"},
        {"C:\\work\\prog.c", CompileOutput::Hex, "C:\\work\\prog.HEX"},
        {"C:\\work\\prog.c", CompileOutput::Map, "C:\\work\\prog.map"},
        // A dot in a folder's name starts no extension.
        {"C:\\v1.2\\prog", CompileOutput::Map, "C:\\v1.2\\prog.map"},
        {"C:/v1.2/prog", CompileOutput::Map, "C:/v1.2/prog.map"},
        {"prog.tar.c", CompileOutput::Bin, "prog.tar.bin"},
        {"C:prog.c", CompileOutput::Map, "C:prog.map"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outputPath(c.source, c.kind), c.expected) << c.source;
    EXPECT_EQ(outputPiecePath("C:\\v1.2\\prog.c", 1, CompileOutput::Hex), "C:\\v1.2\\prog1.HEX");
}

TEST(OutputNames, RefusedSourcesAndImageFilesInAnyCase)
{
    struct Case {
        const char* path;
        bool output;
        bool image;
    };
    const Case cases[] = {
        {"prog.c", false, false},       {"prog", false, false},          {"C:\\a.rom\\prog", false, false},
        {"prog.BRK", true, false},      {"prog.Map", true, false},       {"prog.ROM", true, true},
        {"prog.bdl", true, true},       {"prog.hdl", true, true},        {"prog0.BIN", true, true},
        {"C:\\x\\prog1.hex", true, true}, {"prog.hexa", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasOutputExtension(c.path), c.output) << c.path;
        EXPECT_EQ(isImageOutput(c.path), c.image) << c.path;
    }
}

} // namespace
