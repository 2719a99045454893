// Fuzz driver of the compiler limits file: each input is a "vrx.cfg", read
// as the compiler reads it before a compile; a value it refuses keeps its
// default and is reported in one box.
#include "compcore/tables/limits_file.h"
#include "tests/fuzz/fuzz_compiler.h"
#include "tests/fuzz/fuzz_support.h"

#include <string>

namespace {

class LimitsTarget : public FuzzTarget {
public:
    const char* name() const override { return "limits"; }

    void setUp() override { setUpCompilerServices(); }

    std::vector<std::string> corpus() override { return corpusOf("limits"); }

    std::vector<std::string> tokens() override
    {
        std::vector<std::string> tokens = {"=", " ", "\n", "\r\n", "\t", "-", "+", "0x", "%", "%hd", "%s",
                                           "%n", "65535", "65536", "-32769", "1", "0", "ffff", "10000",
                                           "1e3", "#", ";"};
        for (const LimitsRow* row = gLimitsTable; row->variable; ++row) {
            const std::string format = row->format;
            tokens.push_back(format.substr(0, format.find('=')));
        }
        return tokens;
    }

    const char* lineEnd() const override { return "\n"; }

    void run(const std::string& input) override
    {
        writeFuzzInputFile("vrx.cfg", input);
        readLimitsFile("vrx.cfg");
    }

    std::string cleanUp() override
    {
        std::string wrong = takeMessageListState();
        // A symbol limit below 1 is refused, so none is left after a read.
        if (wrong.empty() && gLimitSym == 0)
            wrong = "the symbol limit was read as 0";
        takeShownBoxCount();
        return wrong;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    LimitsTarget target;
    return runFuzzDriver(argc, argv, target);
}
