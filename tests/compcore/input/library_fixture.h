// Test support of the library tests: the fixture installation (Lib.dir,
// DEFAULT.H, MATHX.LIB and the enciphered SECRET.LIB) in a temporary folder
// that gExeDir names, fresh masters, and the progress lines and boxes shown.
#pragma once

#include "tests/compcore/input/input_fixture.h"
#include "tests/compcore/input/lib_files.h"
#include "tests/support/box_recorder.h"

#include <memory>
#include <string>
#include <vector>

// A global label used and not defined, as the compiler records it: the name
// joins the pending list the linker reads.
void addPendingGlobalName(const char* name);
// Empties the label tables (and with them the pending list).
void clearPendingGlobalNames();

// One physical line the supplier delivered.
struct Delivered {
    std::string file;   // the file name alone, upper-cased
    int line;           // counted from 0; -1 for prologue and line-array lines
    std::string text;
    bool operator==(const Delivered& other) const
    {
        return file == other.file && line == other.line;
    }
};
std::ostream& operator<<(std::ostream& out, const Delivered& line);

class LibraryTest : public InputTest {
protected:
    static constexpr uint32_t kBaseTime = 1600000000;

    void SetUp() override;
    void TearDown() override;

    const LibFolder& install() const { return *install_; }
    std::string installed(const std::string& name) const;   // upper-cased full path
    // Loads the installation's Lib.dir (full unless quick); asserts success.
    void load(bool quick = false);

    // Starts a compile of the program text (no BIOS unless set) with the
    // supplier behind the preprocessor; every delivered line is recorded.
    void startCompile(const std::string& program);
    // Runs the preprocessor to the end of the input.
    void compileAll();
    void endCompile();

    static std::vector<std::string>& progress();
    static std::vector<Delivered>& delivered();
    // Lines whose delivery adds a pending name (as the compiler would).
    static std::vector<std::pair<std::string, std::string>>& pendingOnLine();
    static std::string formatted(unsigned number, const char* a = "", const char* b = "", const char* c = "");

    BoxRecorder boxes_;

private:
    std::unique_ptr<LibFolder> install_;
    std::string savedFolder_;
};
