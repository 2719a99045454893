// Test support of generated code run on the simulator: the kit's routines
// assembled behind the code under test, so that its calls resolve through
// the label fixups, and a run of the code as a called function.
#pragma once

#include "tests/compcore/codegen/move_fixture.h"
#include "tests/sim/sim_test_support.h"

#include <functional>
#include <string>

class CodegenRunTest : public MoveTest {
protected:
    // Assembles every routine of the kit libraries named at 0x7000 (once per
    // test), to be loaded with the code under test; code emission goes on
    // where it was.
    static void assembleKit(std::initializer_list<const char*> libraries);
    void TearDown() override;
    // Loads everything emitted since the mark at 0x4000 and calls the entry;
    // the call must come back with SP where it was.
    static sim::Simulator callEmitted(bool maker, const std::function<void(sim::Simulator&)>& prepare = {},
                                      uint16_t entry = sim::kCodeOrigin);
    // A simulator holding the kit and what was emitted since the mark, at the
    // physical address.
    static sim::Simulator emittedWithKit(bool maker, uint32_t physical = sim::kCodeOrigin);
    // Runs from 0x4000 to the address (a breakpoint).
    static sim::Simulator runTo(bool maker, uint16_t end, const std::function<void(sim::Simulator&)>& prepare = {});
};
