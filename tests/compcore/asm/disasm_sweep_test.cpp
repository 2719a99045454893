// Every entry of every page decodes to a length of 1 to 4 and a mnemonic of
// its own CPU.
#include "disasm_fixture.h"

#include <set>

namespace {

std::set<std::string> mnemonicsOf(const DisasmCpuTables& tables)
{
    std::set<std::string> names;
    for (const auto& cell : *tables.mnemonics) {
        std::string name(cell.data(), cell.size());
        name.erase(name.find_last_not_of(' ') + 1);
        names.insert(name);
    }
    return names;
}

// The mnemonic of a decoded text, past "altd", "ioi" and "ioe" prefixes and
// without the alternate-register backquote.
std::string leadingMnemonic(std::string text)
{
    for (const char* prefix : {"altd  ", "ioi ", "ioe "}) {
        const std::string p(prefix);
        // A prefix decoded alone (after DD or FD) keeps its own name.
        if (text.compare(0, p.size(), p) == 0 && text.size() > p.size() && text[p.size()] != ' ')
            text.erase(0, p.size());
    }
    return text.substr(0, text.find_first_of(" `"));
}

TEST_F(DisasmTest, SweepOfEveryPageEntry)
{
    const std::vector<std::vector<uint8_t>> pagePrefixes = {
        {}, {0xED}, {0xCB}, {0xDD}, {0xFD}, {0xDD, 0xCB, 0x00}, {0xFD, 0xCB, 0x00},
    };
    struct Cpu {
        int number;
        const DisasmCpuTables& tables;
    };
    for (const Cpu& cpu : {Cpu{kZ180Cpu, kZ180DisasmTables}, Cpu{kMakerCpu, kMakerDisasmTables}}) {
        selectTargetCpu(cpu.number);
        const std::set<std::string> names = mnemonicsOf(cpu.tables);
        for (const auto& prefix : pagePrefixes) {
            for (int opcode = 0; opcode < 256; ++opcode) {
                std::vector<uint8_t> bytes = prefix;
                bytes.push_back(uint8_t(opcode));
                bytes.resize(8, 0x00);
                const DecodeResult r = decodeBytes(bytes);
                const bool makerPrefix = cpu.number == kMakerCpu && prefix.empty() &&
                                         (opcode == 0x76 || opcode == 0xD3 || opcode == 0xDB);
                SCOPED_TRACE(testing::Message() << "cpu " << cpu.number << " prefix "
                                                << prefix.size() << " opcode " << opcode);
                EXPECT_GE(r.length, 1);
                EXPECT_LE(r.length, makerPrefix ? 5 : 4);
                const std::string mnemonic = leadingMnemonic(r.text);
                EXPECT_EQ(names.count(mnemonic), 1u) << r.text;
                EXPECT_NE(mnemonic, "---") << r.text;
            }
        }
    }
}

}  // namespace
