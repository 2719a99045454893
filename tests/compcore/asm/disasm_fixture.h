// Shared set-up of the disassembler tests: the xmem window at 0xE000, a CPU
// chosen through selectTargetCpu, and a decode helper.
#pragma once

#include "compcore/asm/disassembler.h"
#include "compcore/base/addr_directory.h"
#include "compcore/base/target_cpu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct DecodeResult {
    std::string text;
    int16_t length;
    bool answer;
};

inline DecodeResult decodeBytes(const std::vector<uint8_t>& bytes, uint16_t address = 0x4000)
{
    DecodeResult result{};
    result.answer = disassembleInstruction(makeAddr24(0, address), bytes.data(), bytes.size(),
                                           result.length, result.text);
    return result;
}

class DisasmTest : public testing::Test {
protected:
    void SetUp() override { gXmemWindowBase = 0xE000; }
    void TearDown() override
    {
        gRootStubDirectory.clear();
        gXmemStubDirectory.clear();
        selectTargetCpu(kZ180Cpu);
    }
};
