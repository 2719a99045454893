// Test support of the reading head: a clean preprocessor and message list for
// each test, physical lines supplied by the test, and the listed messages.
#pragma once

#include "compcore/base/compile_modes.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/preprocessor_statics.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One listed message.
struct Listed {
    int kind;
    int line;
    int column;
    std::string text;
};

class InputTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The physical lines the preprocessor reads next. Like the line supplier,
    // each line's index from 0 is stored in the current line counter.
    static void setLines(std::vector<std::string> lines);
    // Lines that store no line number (like the generated prologue lines).
    static void setUnnumberedLines(std::vector<std::string> lines);
    // Reads logical lines through conditional compilation and the directives
    // to the end of the input; answers the ordinary lines the parsers see.
    static std::vector<std::string> readAll();
    // The messages of the listed entries, in list order.
    static std::vector<std::string> messages();
    // Puts the cursor on a text of its own with no position maps.
    void setText(const std::string& text);
    // The entries of the message list in list order.
    static std::vector<Listed> listed();
    // The message of a listed text (without the file and kind prefix).
    static std::string messageOf(const Listed& entry);
    static std::string text(unsigned number) { return loadResourceString(number); }
    // The characters from the cursor to the end of the current text.
    static std::string rest() { return gSourceCursor; }

    std::string ownText_;
    // The compile tables (the constant expressions of "#if" read names in
    // them) were allocated for this test and go with it.
    bool ownsCompileTables_ = false;
};

// The double-byte lead set the tests use (Shift-JIS: 0x81-0x9F, 0xE0-0xFC),
// installed for the lifetime of the object.
class ShiftJisClasses {
public:
    ShiftJisClasses();
    ~ShiftJisClasses();
    ShiftJisClasses(const ShiftJisClasses&) = delete;
    ShiftJisClasses& operator=(const ShiftJisClasses&) = delete;

private:
    CharClassTests previous_;
};
