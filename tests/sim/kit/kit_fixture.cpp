/*
 * Assembles the whole run-time kit for one CPU, loads it into a simulator and lets tests call its
 * routines by label. SetUp passes the assembly blocks of each listed library to the line
 * assembler, adds the labels the modules leave to others, and then copies the code, the restart
 * vectors and the traps into memory. Tests place operands in BC:DE or on the stack, run a routine,
 * and read the registers and memory it leaves. Registers and SP carry over from one run to the
 * next within a test, so a test that leaves operands stacked must reset SP itself.
 */
#include "tests/sim/kit/kit_fixture.h"

#include "compcore/asm/line_assembler.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/lib_scan.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/predefined_macros.h"
#include "compcore/tables/cc_stab.h"
#include "tests/support/box_recorder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::string kitFolder()
{
    return testProgramDir() + "..\\fixtures\\target\\";
}

// Empty lines and lines starting with '*' name no library. A file that can't be opened gives an
// empty list, which SetUp turns into a failure.
std::vector<std::string> directoryLines(const std::string& folder)
{
    std::vector<std::string> libraries;
    std::ifstream in(folder + "Lib.dir");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '*')
            libraries.push_back(line);
    }
    return libraries;
}

std::string fileText(const std::string& path)
{
    // Binary mode matters: the scanner's bodyStart and bodyEnd are used as offsets into this text,
    // and newline translation on Windows would shift them.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A carriage return left here would make the exact comparisons with "#asm" and "#endasm"
        // fail.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The names spelled like instructions, which their module defines as rt_NAME.
const char* const kAliasedNames[] = {"BIT", "RES", "SET"};

}  // namespace

std::string cpuName(const ::testing::TestParamInfo<sim::Cpu>& info)
{
    return info.param == sim::Cpu::Kx5 ? "Kx5" : "Z180";
}

uint32_t bitsOf(float value)
{
    uint32_t bits;
    // Copying the bytes keeps the exact pattern, including the sign of -0.0, without breaking the
    // aliasing rules as a pointer cast would.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void KitTest::SetUp()
{
    AsmTest::SetUp();
    selectTargetCpu(isKx5() ? kMakerCpu : kZ180Cpu);
    predefineMacros();
    // A board macro of the BIOS compile that the kit's start-up table
    // reader tests (no separate I&D here).
    defineMacro("__SEPARATE_INST_DATA__", "0");
    assembleGeneratedLines(true);

    const std::string folder = kitFolder();
    const std::vector<std::string> libraries = directoryLines(folder);
    ASSERT_FALSE(libraries.empty()) << "no Lib.dir in " << folder;
    for (const std::string& library : libraries)
        assembleLibrary(folder, library);
    // BIT gets the address of rt_BIT, and so on. The check comes first because the lookup's result
    // is dereferenced; a kit without the rt_ name simply gets no alias.
    for (const char* name : kAliasedNames)
        if (defined(std::string("rt_") + name))
            defineAsmLabel(name, lookupSymbol((std::string("rt_") + name).c_str(), 0, gGlobalSymbols)->address, true);
    // premain calls the program's main, which the tests place.
    defineAsmLabel("main", at(0, kMain), true);
    // Any message from any library ends the set-up here, before a simulator exists.
    ASSERT_EQ(messages(), Strings{});

    sim_ = std::make_unique<sim::Simulator>(GetParam());
    const Bytes kit = bytesFrom(rootCode(), at(0, kKitOrigin));
    sim_->load(kKitOrigin, kit);
    // Below the kit every alignment ends in the run-time error trap, so a
    // stray jump stops rather than sliding into the return stop.
    Bytes low;
    // The four-byte pattern fills 0 up to 0x3F00 exactly, 4032 times, and so stops just short of
    // the return stop.
    for (uint16_t address = 0; address < kReturnStop; address += 4)
        low.insert(low.end(), {0xED, 0xFE, 0x01, 0x00});
    sim_->load(0, low);
    const uint16_t vectors = entry("kit_vectors");
    // The kit bytes start at kKitOrigin, so an address becomes an index by subtracting it: vectors
    // at 0x4100 would be bytes 0x100 to 0x132. They go in after the filler, which would otherwise
    // overwrite them.
    sim_->load(0, Bytes(kit.begin() + (vectors - kKitOrigin), kit.begin() + (vectors - kKitOrigin) + kVectorsSize));
    // The last byte sets this trap apart from the filler: 0 ends the run as Exit, the reason runAt
    // asks for.
    sim_->load(kReturnStop, {0xED, 0xFE, 0x00});
    regs().sp = kStackTop;
}

void KitTest::TearDown()
{
    sim_.reset();
    AsmTest::TearDown();
}

void KitTest::assembleLibrary(const std::string& folder, const std::string& library)
{
    const std::string path = folder + library;
    QLibEntry moduleEntry(path.c_str());
    QLibEntry descriptions(path.c_str());
    scanLibrary(path.c_str(), &moduleEntry, &descriptions);
    const std::string text = fileText(path);
    for (auto* node = moduleEntry.entries.head(); node; node = node->next) {
        const QModEntry* module = node->item;
        KitModule listed{library, {}};
        for (auto* name = module->names.head(); name; name = name->next)
            listed.names.push_back(name->item->text());

        // Modules of C (the C library) are compiled and run by the driver's
        // tests; here only the assembly of the run-time routines counts.
        const std::vector<std::string> body =
            linesOf(text.substr(module->bodyStart, module->bodyEnd - module->bodyStart));
        // One "#asm" line is enough to list a module, even if it also holds C. Its names keep the
        // order of the header.
        if (std::find(body.begin(), body.end(), "#asm") != body.end())
            modules_.push_back(listed);
        for (size_t i = 0; i < body.size(); ++i) {
            if (body[i] != "#asm")
                continue;
            Strings block;
            // Both loops share the index. For "#asm", "ld a,b", "#endasm" the block gets the last
            // two lines and the index rests on "#endasm", so the outer loop goes on behind it. A
            // block that is never closed runs to the end of the body.
            for (++i; i < body.size(); ++i) {
                block.push_back(body[i]);
                if (body[i] == "#endasm")
                    break;
            }
            setBlockLines(block);
            compileBlock();
            // The block is a local scope: its uses of labels that are global
            // (here or in a later module) move to the global scope.
            reportUndefinedLabels(1);
        }
    }
}

bool KitTest::defined(const std::string& name)
{
    const symbol* found = lookupSymbol(name.c_str(), 0, gGlobalSymbols);
    // A symbol can exist with offset 0, which counts as undefined here; kit code starts at
    // kKitOrigin, well above that.
    return found && found->address.offset != 0;
}

uint16_t KitTest::entry(const std::string& name)
{
    const symbol* found = lookupSymbol(name.c_str(), 0, gGlobalSymbols);
    if (!found) {
        ADD_FAILURE() << "the kit defines no " << name;
        return 0;
    }
    return found->address.offset;
}

void KitTest::run(const std::string& name)
{
    runAt(entry(name), name);
}

void KitTest::runAt(uint16_t address, const std::string& what)
{
    // The return address goes on last, so operands the test stacked before lie just above it, as
    // after a real call.
    sim_->push16(kReturnStop);
    regs().pc = address;
    // The limit ends a routine that loops forever, and the check below then fails because the
    // reason is not Exit.
    const sim::SimStop stop = sim_->run(2000000);
    EXPECT_TRUE(stop.reason == sim::StopReason::Exit && stop.pc == kReturnStop)
        << what << " stopped with " << sim::stopReasonName(stop.reason) << " at " << std::hex << stop.pc;
}

void KitTest::push32(uint32_t value)
{
    // The high word goes first so that the low word ends at the lower address: 0x12345678 leaves
    // 0x5678 at SP and 0x1234 at SP+2, the layout peek32 reads.
    sim_->push16(static_cast<uint16_t>(value >> 16));
    sim_->push16(static_cast<uint16_t>(value));
}

uint32_t KitTest::bcde() const
{
    return uint32_t(sim_->regs().bc()) << 16 | sim_->regs().de();
}

void KitTest::setBcde(uint32_t value)
{
    regs().main.setBc(static_cast<uint16_t>(value >> 16));
    regs().main.setDe(static_cast<uint16_t>(value));
}

uint32_t KitTest::peek32(uint16_t address) const
{
    // The cast wraps the address to 16 bits, so the high word of a value at 0xFFFE is read from
    // 0x0000.
    return uint32_t(sim_->peek16(static_cast<uint16_t>(address + 2))) << 16 | sim_->peek16(address);
}
