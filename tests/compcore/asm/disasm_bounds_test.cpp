// The decoder never reads past the bytes it is given: the byte after the last
// one lies on a page that faults on any access.
#include "disasm_fixture.h"

#include <windows.h>

#include <cstring>
#include <memory>

namespace {

// Two pages; the second is PAGE_NOACCESS. place() copies bytes so that the
// last one ends right at the guarded page.
class GuardedBuffer {
public:
    GuardedBuffer()
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        pageSize_ = info.dwPageSize;
        base_ = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, 2 * pageSize_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_ == nullptr || !VirtualProtect(base_ + pageSize_, pageSize_, PAGE_NOACCESS, &old))
            ADD_FAILURE() << "no guarded buffer";
    }
    ~GuardedBuffer()
    {
        if (base_ != nullptr)
            VirtualFree(base_, 0, MEM_RELEASE);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    const uint8_t* place(const uint8_t* bytes, size_t count)
    {
        uint8_t* start = base_ + pageSize_ - count;
        if (count > 0)
            std::memcpy(start, bytes, count);
        return start;
    }
    const uint8_t* place(const std::vector<uint8_t>& bytes)
    {
        return place(bytes.data(), bytes.size());
    }

private:
    uint8_t* base_ = nullptr;
    size_t pageSize_ = 0;
};

class DisasmBoundsTest : public DisasmTest {
protected:
    DecodeResult decodeGuarded(const std::vector<uint8_t>& bytes)
    {
        const uint8_t* at = buffer_.place(bytes);
        DecodeResult result{};
        result.answer = disassembleInstruction(makeAddr24(0, 0x4000), at, bytes.size(),
                                               result.length, result.text);
        return result;
    }
    GuardedBuffer buffer_;
};

// Every opcode of every page, cut at every count from 1 to 4, with fillers
// that make further bytes plain operands or further prefixes.
TEST_F(DisasmBoundsTest, EveryOpcodeAtEveryCountStaysInside)
{
    const std::vector<std::vector<uint8_t>> pagePrefixes = {
        {}, {0xED}, {0xCB}, {0xDD}, {0xFD}, {0xDD, 0xCB, 0x80}, {0xFD, 0xCB, 0x7F},
    };
    for (int cpu : {kZ180Cpu, kMakerCpu}) {
        selectTargetCpu(cpu);
        for (const auto& prefix : pagePrefixes) {
            for (int opcode = 0; opcode < 256; ++opcode) {
                for (uint8_t filler : {0x00, 0x76, 0xDD, 0xFF}) {
                    std::vector<uint8_t> bytes = prefix;
                    bytes.push_back(uint8_t(opcode));
                    bytes.resize(8, filler);
                    for (size_t count = 1; count <= 4; ++count) {
                        const DecodeResult r =
                            decodeGuarded(std::vector<uint8_t>(bytes.begin(), bytes.begin() + count));
                        ASSERT_GE(r.length, 1);
                        ASSERT_LE(size_t(r.length), count);
                        if (r.text == "???   " && r.length == 1 && !r.answer)
                            continue;   // truncated
                        ASSERT_FALSE(r.text.empty());
                    }
                }
            }
        }
    }
}

TEST_F(DisasmBoundsTest, TruncatedDecodes)
{
    selectTargetCpu(kMakerCpu);
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
        int length;
        bool answer;
    };
    std::vector<uint8_t> altdRun(17, 0x76);
    altdRun.push_back(0x78);
    const Case cases[] = {
        {{}, "", 0, false},
        {{0x76, 0x76, 0x76}, "???   ", 1, false},
        {{0xD3}, "???   ", 1, false},
        {{0x21, 0x34}, "???   ", 1, false},
        {{0xDD}, "???   ", 1, false},
        {{0xDD, 0x21, 0x34}, "???   ", 1, false},
        {{0xD3, 0x3A, 0x34}, "???   ", 1, false},
        {altdRun, "???   ", 1, false},
        {std::vector<uint8_t>(altdRun.begin() + 1, altdRun.end()), "ld    a',b", 17, true},
        // Bytes the length does not cover read as 0.
        {{0xDD, 0x00}, "nop   ", 1, true},
        {{0xDD, 0x3E}, "ld    a,00", 1, true},
    };
    for (const Case& c : cases) {
        const DecodeResult r = decodeGuarded(c.bytes);
        EXPECT_EQ(r.text, c.text) << c.bytes.size();
        EXPECT_EQ(r.length, c.length) << c.bytes.size();
        EXPECT_EQ(r.answer, c.answer) << c.bytes.size();
        EXPECT_EQ(gDisasmAltdPending, 0);
    }
}

// As the disassembly window walks: 64 lines from one read of 260 bytes, each
// decode given what remains of the read.
TEST_F(DisasmBoundsTest, WindowWalkOverPrefixRuns)
{
    selectTargetCpu(kMakerCpu);
    constexpr size_t kRead = 260;
    const std::vector<std::vector<uint8_t>> reads = {
        std::vector<uint8_t>(kRead, 0x76),
        std::vector<uint8_t>(kRead, 0xD3),
        std::vector<uint8_t>(kRead, 0xDD),
    };
    for (const auto& read : reads) {
        const uint8_t* at = buffer_.place(read);
        size_t distance = 0;
        for (int line = 0; line < 64 && distance < kRead; ++line) {
            int16_t length = 0;
            std::string text;
            disassembleInstruction(makeAddr24(0, uint16_t(0x4000 + distance)), at + distance,
                                   kRead - distance, length, text);
            ASSERT_GE(length, 1);
            distance += size_t(length);
        }
        // The tail of the read, where every chain runs into the guard.
        for (size_t tail = 1; tail <= 20; ++tail) {
            int16_t length = 0;
            std::string text;
            disassembleInstruction(makeAddr24(0, 0x4000), at + kRead - tail, tail, length, text);
            ASSERT_LE(size_t(length), tail);
        }
    }
}

}  // namespace
