// The runner (see runner.h).
#include "tests/difftest/runner.h"

#include "compcore/base/target_cpu.h"
#include "compcore/codegen/startup_code.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"
#include "board/sim/simulator.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace difftest {

namespace {

namespace fs = std::filesystem;

// Offsets of results count from this address. The structure-value block writes the same base into
// its C text, so the two must change together.
constexpr uint16_t kResultArea = 0xB000;
// Ends a program that never stops by itself, which then gets the verdict "step limit".
constexpr uint64_t kStepLimit = 30000000;

// A file that cannot be opened gives an empty string, which run() reports as "no image". Binary
// mode keeps the bytes of an image unaltered.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts at the last byte, since values lie in memory with the low byte first: the bytes 34 12
// give "0x1234".
std::string hexBytes(const uint8_t* bytes, int count)
{
    std::string text = "0x";
    char digits[4];
    for (int i = count - 1; i >= 0; --i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

// The kind of a failed compile: "internal error" for the compiler's own
// failures, "refused" for anything it reported as the program's error.
Verdict compileVerdict(const std::vector<std::string>& lines)
{
    // All lines are searched for an internal failure before any ordinary error is considered, so
    // one in the last line still wins over an error in the first. Leaving out the first letter of
    // "nternal" matches both spellings.
    for (const std::string& line : lines) {
        const bool internal = line.find("error 643") != std::string::npos ||
                              line.find("nternal") != std::string::npos || line.rfind("compilefile:", 0) == 0;
        if (internal)
            return {"internal error", line};
    }
    for (const std::string& line : lines)
        if (line.find(": error") != std::string::npos)
            return {"refused", line};
    return {"refused", lines.empty() ? std::string("no message") : lines.front()};
}

}  // namespace

const char* cpuName(int cpu) { return cpu == kZ180Cpu ? "z180" : "kx5"; }

// Must succeed before run() or runFile(), which build their paths from the folder set here.
bool Runner::prepare(const std::string& workFolder, std::string& why)
{
    std::error_code error;
    const fs::path folder = fs::absolute(workFolder, error);
    std::string kit = kitFolderBesideProgram();
    kit.pop_back();   // the separator at its end
    const fs::path from = fs::path(kit).lexically_normal();
    // A kit left by an earlier run goes first: copying over it kept the old
    // files under Wine, so a changed kit was never seen.
    fs::remove_all(folder / "kit", error);
    fs::create_directories(folder / "kit", error);
    for (fs::recursive_directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        // The relative path keeps the kit's tree as it is. The iterator gives a folder before its
        // contents, so the target folder is made before files go into it.
        const fs::path to = folder / "kit" / fs::relative(it->path(), from);
        if (it->is_directory())
            fs::create_directories(to, error);
        else
            fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, error);
    }
    if (error) {
        why = "cannot copy the kit into " + folder.string() + ": " + error.message();
        return false;
    }
    // Later paths are made by plain joining, so the folder must end in a separator.
    folder_ = folder.string() + "\\";
    // The image's time stamp is fixed, so that a seed gives the same image
    // (and a faulty one the same failure) on every run.
    setStartupClock({1700000000, 0, false});
    return true;
}

// Each stage returns its own verdict as soon as it fails, so the results are compared only after a
// clean compile and an exit with value 0.
Verdict Runner::run(const std::string& text, const Expectation& expectation, int cpu, const std::string& name)
{
    const std::string program = folder_ + name + ".c";
    {
        // The inner block closes the stream, so the whole text is on disk before the compiler
        // opens it.
        std::ofstream out(program, std::ios::binary | std::ios::trunc);
        out << text;
    }
    const std::string image = folder_ + name + ".BDL";
    // Names are used again, as the reducer does with "reduce" for each candidate. An image left
    // from an earlier run would otherwise be run in place of one that was not written.
    std::remove(image.c_str());
    CompileFileOptions options;
    options.cpu = cpu;
    options.ideSettings = ideSettings_;
    options.libDir = folder_ + "kit\\Lib.dir";
    options.bios = kitBiosFor(folder_ + "kit\\", cpu);
    options.program = program;
    std::vector<std::string> lines;
    const int code = compileFileToImages(options, lines);
    if (code == kCompileCouldNotStart)
        return {"could not start", lines.empty() ? std::string() : lines.front()};
    if (code != kCompileClean)
        return compileVerdict(lines);

    const std::string bytes = readFile(image);
    if (bytes.empty())
        return {"no image", image};
    sim::Simulator simulator(cpu == kZ180Cpu ? sim::Cpu::Z180 : sim::Cpu::Kx5);
    simulator.load(0, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    simulator.regs().pc = 0;
    const sim::SimStop stop = simulator.run(kStepLimit);
    char place[64];
    std::snprintf(place, sizeof place, "at 0x%04X, value 0x%X", stop.pc, stop.value);
    switch (stop.reason) {
    case sim::StopReason::Exit:
        if (stop.value != 0)
            return {"exit code", place};
        break;
    case sim::StopReason::StepLimit: return {"step limit", place};
    case sim::StopReason::IllegalOpcode: return {"illegal opcode", place};
    default: return {sim::stopReasonName(stop.reason), place};
    }

    for (const ResultItem& item : expectation.items) {
        // The buffers hold four bytes, so no result type may be larger.
        uint8_t wanted[4], got[4];
        storeBytes(item.value, wanted);
        const int size = sizeOf(item.ty);
        for (int i = 0; i < size; ++i)
            got[i] = simulator.peek8(static_cast<uint16_t>(kResultArea + item.offset + i));
        // The first item that differs ends the comparison, so the verdict depends on the order of
        // the expectation's items.
        if (std::equal(got, got + size, wanted))
            continue;
        char address[16];
        std::snprintf(address, sizeof address, "0x%04X", kResultArea + item.offset);
        return {"wrong value", item.label + " at " + address + " is " + hexBytes(got, size) + ", expected " +
                                   hexBytes(wanted, size) + " (" + item.value.text() + ")"};
    }
    // An empty kind is what Verdict::agrees() tests for.
    return {};
}

// Returns the compiler's code if the compile was not clean, 0 if the program reached its exit stop
// and 1 for another stop. The exit value does not affect this and appears only in the stop line.
int Runner::runFile(const std::string& path, int cpu, int bytes, std::vector<std::string>& lines)
{
    CompileFileOptions options;
    options.cpu = cpu;
    options.libDir = folder_ + "kit\\Lib.dir";
    options.bios = kitBiosFor(folder_ + "kit\\", cpu);
    options.program = path;
    const int code = compileFileToImages(options, lines);
    if (code != kCompileClean)
        return code;
    // The image is looked for beside the source: "a/t.c" gives "a/t.BDL".
    const std::string image = readFile(path.substr(0, path.rfind('.')) + ".BDL");
    sim::Simulator simulator(cpu == kZ180Cpu ? sim::Cpu::Z180 : sim::Cpu::Kx5);
    simulator.load(0, std::vector<uint8_t>(image.begin(), image.end()));
    simulator.regs().pc = 0;
    const sim::SimStop stop = simulator.run(kStepLimit);
    char text[64];
    std::snprintf(text, sizeof text, "stop %s at 0x%04X value 0x%X", sim::stopReasonName(stop.reason), stop.pc, stop.value);
    lines.push_back(text);
    // Sixteen bytes to a row, the last one cut short: 20 bytes give a full row at B000 and four
    // bytes at B010.
    for (int row = 0; row < bytes; row += 16) {
        std::string line;
        std::snprintf(text, sizeof text, "%04X:", kResultArea + row);
        line = text;
        for (int i = row; i < row + 16 && i < bytes; ++i) {
            std::snprintf(text, sizeof text, " %02X", simulator.peek8(static_cast<uint16_t>(kResultArea + i)));
            line += text;
        }
        lines.push_back(line);
    }
    return stop.reason == sim::StopReason::Exit ? 0 : 1;
}

}  // namespace difftest
