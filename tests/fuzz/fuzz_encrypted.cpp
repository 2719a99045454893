// Fuzz driver of the enciphered library reader: each input is the bytes of
// an enciphered library file (plain header, key area, enciphered text),
// recognised as the loader recognises it, read line by line as the module
// sources read it (also after seeks into the middle), and scanned into its
// modules and descriptions.
#include "compcore/input/encrypted_reader.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/lib_scan.h"
#include "tests/fixtures/tools/encipher_core.h"
#include "tests/fuzz/fuzz_compiler.h"
#include "tests/fuzz/fuzz_support.h"

#include <windows.h>

#include <functional>

namespace {

constexpr uint32_t kFirstTime = 1600000000;
constexpr int kLineSize = 250;   // the line supplier's line size

class EncryptedTarget : public FuzzTarget {
public:
    const char* name() const override { return "encrypted"; }

    void setUp() override
    {
        setUpCompilerServices();
        char current[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, current);
        path_ = std::string(current) + "\\FUZZ.LIB";
    }

    std::vector<std::string> corpus() override
    {
        std::vector<std::string> inputs;
        uint32_t seed = 1;
        for (const std::string& library : libraryFixtureCorpus()) {
            inputs.push_back(encipherLibraryText(library, seed++));
            inputs.push_back(encipherLibraryText(library, seed++, std::string(300, 'H')));
        }
        inputs.push_back(encipherLibraryText("", seed++));
        inputs.push_back(encipherLibraryText(std::string(3000, 'x') + "\r\n", seed++));
        return inputs;
    }

    std::vector<std::string> tokens() override
    {
        return {"Vireon enciphered library", "\r\n", std::string(1, '\0'), "\xFF", "\x80", "/*** beginheader",
                "/*** endheader", "x", std::string(16, '\0'), std::string(64, '\xA5')};
    }

    void run(const std::string& input) override
    {
        writeFuzzInputFile(path_, input);
        setFuzzFileTime(path_, ++time_);
        isEncryptedFile(path_.c_str());
        {
            TQnEncrypt reader(path_.c_str());
            char line[kLineSize];
            uint32_t lines = 0;
            while (reader.readLine(line, sizeof line) && ++lines < 100000) {
            }
            // Module sources seek to a part's start before each line.
            std::size_t choice = std::hash<std::string>()(input);
            for (int n = 0; n < 8; ++n, choice /= 7) {
                reader.seek(static_cast<uint32_t>(choice % (input.size() + 16)));
                reader.readLine(line, 1 + static_cast<int>(choice % kLineSize));
            }
            reader.seek(0);
            reader.readLine(line, sizeof line);
        }
        QLibEntry modules(path_.c_str());
        QLibEntry descriptions(path_.c_str());
        scanLibrary(path_.c_str(), &modules, &descriptions);
    }

    std::string cleanUp() override { return takeMessageListState(); }

private:
    std::string path_;
    uint32_t time_ = kFirstTime;
};

}  // namespace

int main(int argc, char** argv)
{
    EncryptedTarget target;
    return runFuzzDriver(argc, argv, target);
}
