// Test support of the compile driver: a temporary installation folder (the
// kit's Lib.dir, its libraries and DEFAULT.H, the kit's BIOS) made the IDE
// folder, with the shell state a compile reads saved and put back, boxes
// recorded and whole compiles of the BIOS and of program texts.
#pragma once

#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class DriverTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A targetless compile of the kit's BIOS (as the BIOS-load command runs
    // it; "Z180Bios.c" for the Z180's); gCompileWithBios is cleared
    // afterwards, as the target preparation does.
    int compileBios(const std::string& bios = "PallexBios.c");
    // The program text as "<name>" in the folder, compiled after the BIOS.
    int compileText(const std::string& text, const std::string& name = "prog.c");
    // compileProgram of a file of the folder, without the BIOS.
    int compileFile(const std::string& name);

    // The texts of the listed messages, in list order.
    static std::vector<std::string> messages();
    // The listed messages as one text (for failure reports).
    static std::string joined();
    // True when some listed message is the numbered text with the arguments.
    static bool listed(unsigned number, ...);
    static std::string numbered(unsigned number, ...);
    bool exists(const std::string& name) const;

    TempFolder folder_;
    BoxRecorder boxes_;

private:
    char savedFolder_[260] = {};
    std::vector<uint8_t> savedFlags_;
};
