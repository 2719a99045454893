/*
 * Compiles a program text against a BIOS, keeps the resulting image in memory, and lets a test run
 * it on the simulator or read its bytes at a symbol's address. A compile must come first, because
 * running and byte reads both use the image of the latest one.
 */
#include "tests/compcore/frontend/function_fixture.h"

#include "compcore/codegen/emission.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/resource_strings.h"
#include "board/sim/simulator.h"
#include "tests/support/temp_folder.h"

#include <cstring>

void FunctionTest::SetUp()
{
    DriverTest::SetUp();
    savedNoBouncers_ = gNoBouncers;
    // Each test starts with bouncers on; the saved value returns in TearDown, so a test may change
    // the flag freely.
    gNoBouncers = 0;
}

void FunctionTest::TearDown()
{
    gNoBouncers = savedNoBouncers_;
    DriverTest::TearDown();
}

int FunctionTest::compileProgram(const std::string& text, const std::string& bios)
{
    // The BIOS is compiled again only when its name differs from the last one used.
    if (bios_ != bios) {
        const int status = compileBios(bios);
        EXPECT_EQ(status & 2, 0) << "the BIOS: " << joined();
        bios_ = bios;
    }
    folder_.addFile("prog.c", text);
    const int status = compileFile("prog.c");
    image_ = fileBytes(folder_.file("prog.BDL"));
    return status;
}

uint32_t FunctionTest::runImage(bool z180, const std::function<void(sim::Simulator&)>& prepare,
                                const std::function<void(sim::Simulator&)>& inspect)
{
    sim::Simulator simulator(z180 ? sim::Cpu::Z180 : sim::Cpu::Kx5);
    simulator.load(0, std::vector<uint8_t>(image_.begin(), image_.end()));
    if (prepare)
        prepare(simulator);
    simulator.regs().pc = 0;
    const sim::SimStop stop = simulator.run(200000);
    lastStop_ = std::string(sim::stopReasonName(stop.reason)) + " " + std::to_string(stop.value) + " at pc " +
                std::to_string(simulator.regs().pc);
    // Runs before the stop reason is checked, so a failed run can be inspected too.
    if (inspect)
        inspect(simulator);
    // BC holds 16 bits, so this value can't be mistaken for a result.
    if (stop.reason != sim::StopReason::Exit)
        return 0xFFFFFFFFu;
    return simulator.regs().bc();
}

std::vector<uint8_t> FunctionTest::bytesAt(ADDR24 address, int count) const
{
    std::vector<uint8_t> bytes;
    const uint32_t at = addr24Physical(address);
    // Stops at the image's end, so callers check the size before indexing.
    for (int i = 0; i < count && at + i < image_.size(); ++i)
        bytes.push_back(static_cast<uint8_t>(image_[at + i]));
    return bytes;
}

symbol* FunctionTest::global(const char* name)
{
    return lookupSymbol(name, 0, gGlobalSymbols);
}

bool FunctionTest::listedNumber(unsigned number)
{
    std::string text = loadResourceString(number);
    // Arguments replace what follows '%', so only the fixed text before it is compared.
    const size_t cut = text.find('%');
    if (cut != std::string::npos)
        text.resize(cut);
    for (const std::string& message : messages())
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}
