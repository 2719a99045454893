// Test support of function definitions: whole compiles after the kit's BIOS
// (compiled once per test), the image run from reset on the simulator, and
// the code bytes of a compiled function.
#pragma once

#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/base/addr24.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct symbol;
namespace sim {
class Simulator;
}

class FunctionTest : public DriverTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program compiled after the BIOS ("Z180Bios.c" for the Z180's);
    // the compile's status.
    int compileProgram(const std::string& text, const std::string& bios = "PallexBios.c");
    // The image of the last compile run from reset to its stop; BC at the
    // stop (0xFFFFFFFF when it did not stop at the exit).
    // prepare changes the simulator's memory before the run, inspect reads
    // it after the run.
    uint32_t runImage(bool z180 = false, const std::function<void(sim::Simulator&)>& prepare = {},
                      const std::function<void(sim::Simulator&)>& inspect = {});
    // Bytes of the last image from an address.
    std::vector<uint8_t> bytesAt(ADDR24 address, int count) const;
    // The global symbol of the last compile.
    static symbol* global(const char* name);
    // True when some listed message carries the number's text (its first
    // words, before any argument).
    static bool listedNumber(unsigned number);

    std::string image_;
    // How the last run stopped (for failure reports).
    std::string lastStop_;

private:
    std::string bios_;
    uint8_t savedNoBouncers_ = 0;
};
