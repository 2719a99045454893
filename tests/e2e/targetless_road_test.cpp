// The targetless compile on the user's road: BLINK.C compiled for a chosen
// board without one attached writes its ".bin" and Intel HEX files beside
// the source, and the HEX file read as a binary (as objcopy -I ihex -O
// binary reads it: from its lowest address, gaps zero) equals the ".bin".
#include "tests/e2e/scenario_fixture.h"

#include "compcore/project/option_records.h"
#include "gui/app/shell/command_handler.h"
#include "gui/app/targetprep/compile_commands.h"
#include "platform/services/resource_strings.h"
#include "tests/e2e/programs.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// "The image files were written; nothing was sent to the target."
constexpr uint32_t kFilesWrittenText = 731;

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bytes of an Intel HEX text by address; false (and the line) where a
// record is malformed or its sum is wrong.
bool readIntelHex(const std::string& text, std::map<uint32_t, uint8_t>& bytes, std::string& bad)
{
    std::istringstream lines(text);
    std::string line;
    uint32_t base = 0;
    bool ended = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<uint8_t> record;
        for (size_t i = 1; line[0] == ':' && i + 1 < line.size(); i += 2)
            record.push_back(static_cast<uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
        uint8_t sum = 0;
        for (uint8_t byte : record)
            sum = static_cast<uint8_t>(sum + byte);
        if (line[0] != ':' || record.size() < 5 || record.size() != record[0] + 5u || sum != 0) {
            bad = line;
            return false;
        }
        const uint32_t offset = static_cast<uint32_t>(record[1] << 8 | record[2]);
        switch (record[3]) {
        case 0x00:
            for (uint8_t i = 0; i < record[0]; ++i)
                bytes[base + offset + i] = record[4 + i];
            break;
        case 0x01:
            ended = true;
            break;
        case 0x02:
            base = static_cast<uint32_t>(record[4] << 8 | record[5]) << 4;
            break;
        case 0x04:
            base = static_cast<uint32_t>(record[4] << 8 | record[5]) << 16;
            break;
        default:
            break;
        }
    }
    if (!ended)
        bad = "no end record";
    return ended;
}

class TargetlessRoad : public ScenarioTest {
protected:
    void walk()
    {
        ASSERT_NE(openSource("BLINK.C", kBlinkProgram), nullptr);
        // The board the chooser returned.
        const TargetlessBoard saved = gTargetlessBoard;
        gTargetlessBoard = referenceTargetlessBoard();
        const int accepted = this->board.stats().accepted;
        CommandHandler(targetlessCompile).run();
        gTargetlessBoard = saved;
        pump();
        ASSERT_EQ(boxes.boxes().size(), 1u) << shown();
        EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(kFilesWrittenText));
        EXPECT_EQ(this->board.stats().accepted, accepted) << "no link opened";
        EXPECT_EQ(window->debugMode(), 0);

        const std::string bin = fileText(program.file("BLINK.bin"));
        const std::string hex = fileText(program.file("BLINK.hex"));
        ASSERT_FALSE(bin.empty()) << "BLINK.bin beside the source";
        ASSERT_FALSE(hex.empty()) << "BLINK.hex beside the source";
        std::map<uint32_t, uint8_t> bytes;
        std::string bad;
        ASSERT_TRUE(readIntelHex(hex, bytes, bad)) << bad;
        ASSERT_FALSE(bytes.empty());
        const uint32_t low = bytes.begin()->first;
        const uint32_t high = bytes.rbegin()->first;
        std::string image(high - low + 1, '\0');
        for (const auto& [address, byte] : bytes)
            image[address - low] = static_cast<char>(byte);
        ASSERT_EQ(image.size(), bin.size()) << "HEX from " << low << " to " << high;
        EXPECT_TRUE(image == bin) << "the HEX file's bytes differ from the .bin";
    }
};

TEST_F(TargetlessRoad, BinAndHexWrittenBesideTheSourceAgree)
{
    walk();
}

using Z180TargetlessRoad = OnZ180<TargetlessRoad>;
TEST_F(Z180TargetlessRoad, BinAndHexWrittenBesideTheSourceAgree)
{
    walk();
}

} // namespace
