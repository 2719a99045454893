// Test support of the run-time kit: the whole kit assembled for one CPU with
// the project's line assembler (every module of every library that Lib.dir
// lists, read through the library scanner), loaded into a simulator, and the
// routines run one at a time with a return address that stops the run.
#pragma once

#include "tests/compcore/asm/asm_fixture.h"
#include "board/sim/simulator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The names each module of assembly lists in its header, in file order.
struct KitModule {
    std::string library;
    std::vector<std::string> names;
};

class KitTest : public AsmTest, public ::testing::WithParamInterface<sim::Cpu> {
protected:
    static constexpr uint16_t kKitOrigin = 0x4000;
    static constexpr uint16_t kStackTop = 0xD000;
    // The return address of every routine run: an exit trap.
    static constexpr uint16_t kReturnStop = 0x3F00;
    // The restart vectors copied to address 0, up to "jp vrst30" at 0x30.
    static constexpr uint16_t kVectorsSize = 0x33;
    // Free RAM for the tests' own code and data.
    static constexpr uint16_t kScratch = 0x6000;
    // Where the program's "main" (which premain calls) is placed.
    static constexpr uint16_t kMain = 0x6800;

    void SetUp() override;
    void TearDown() override;

    bool isKx5() const { return GetParam() == sim::Cpu::Kx5; }
    sim::Simulator& sim() { return *sim_; }
    sim::Registers& regs() { return sim_->regs(); }
    const std::vector<KitModule>& modules() const { return modules_; }

    // The address of a global label of the kit (0 and a failure when absent).
    uint16_t entry(const std::string& name);
    bool defined(const std::string& name);

    // Pushes the return stop and runs the routine until it returns there;
    // a failure names any other stop.
    void run(const std::string& name);
    // The same for code at an address.
    void runAt(uint16_t address, const std::string& what);

    void push32(uint32_t value);
    uint32_t bcde() const;
    void setBcde(uint32_t value);
    // The stacked 4 bytes at the address (low word first).
    uint32_t peek32(uint16_t address) const;

private:
    void assembleLibrary(const std::string& folder, const std::string& library);

    std::unique_ptr<sim::Simulator> sim_;
    std::vector<KitModule> modules_;
};

// "Kx5" or "Z180", for the test names.
std::string cpuName(const ::testing::TestParamInfo<sim::Cpu>& info);

// The float's IEEE single bits, and back.
uint32_t bitsOf(float value);
float floatOf(uint32_t bits);
