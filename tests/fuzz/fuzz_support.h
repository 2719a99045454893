// Shared support of the fuzz drivers: the command line, a deterministic
// random source, the mutations and the token grammar that make inputs, the
// checks after each input, and the findings files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One reader under test. The runner makes the inputs; the target feeds each
// one to its reader exactly as the program does and cleans up after it.
class FuzzTarget {
public:
    virtual ~FuzzTarget() = default;
    // Short name, used in findings file names and reports.
    virtual const char* name() const = 0;
    // Once, before the first input; the current folder is the work folder.
    virtual void setUp() {}
    // Valid inputs to mutate.
    virtual std::vector<std::string> corpus() = 0;
    // The reader's own tokens for the grammar.
    virtual std::vector<std::string> tokens() = 0;
    // Whether the reader works on files: then the work folder is checked for
    // files left behind after each input.
    virtual bool usesFiles() const { return true; }
    // Joins tokens into lines when the grammar builds an input.
    virtual const char* lineEnd() const { return "\r\n"; }
    // Feeds one input. Exceptions of the system's own family may escape;
    // anything else escaping is a finding.
    virtual void run(const std::string& input) = 0;
    // What the last input came to, before the clean-up (a replay prints it,
    // so that one can see the reader really got the input).
    virtual std::string summary() { return ""; }
    // After each input (also after an escaped exception): back to the clean
    // state; answers what was not clean ("" when all was).
    virtual std::string cleanUp() = 0;
};

// A small fast generator (splitmix64): the same seed gives the same stream.
class FuzzRandom {
public:
    explicit FuzzRandom(uint64_t seed) : state_(seed) {}
    uint64_t next();
    // 0 .. bound - 1 (0 when bound is 0).
    uint32_t below(uint32_t bound) { return bound ? static_cast<uint32_t>(next() % bound) : 0; }
    bool chance(uint32_t oneIn) { return below(oneIn) == 0; }

private:
    uint64_t state_;
};

// Makes input `index` of a run: the input depends only on the seed, the index,
// the corpus and the tokens, so that a finding reproduces from its name.
std::string makeFuzzInput(uint64_t seed, uint64_t index, const std::vector<std::string>& corpus,
                          const std::vector<std::string>& tokens, const char* lineEnd);

// Writes a file the target gives its reader; the runner checks after the
// input that it is still on disk unchanged.
void writeFuzzInputFile(const std::string& name, const std::string& bytes);
// Gives a file a modification time of its own (seconds since 1970), so that
// a reader that remembers files by their time sees each input as new.
void setFuzzFileTime(const std::string& name, uint32_t seconds);
// The whole file (empty when it cannot be read).
std::string readFuzzFile(const std::string& name);
// The folder of the running program, with its trailing backslash.
std::string fuzzProgramFolder();
// Every file of a folder (recursively, with paths relative to it), as the
// fixtures are gathered into a corpus.
std::vector<std::string> filesUnder(const std::string& folder, const char* pattern = "*");
// Splits text into lines without their line ends.
std::vector<std::string> splitLines(const std::string& text);

// The driver's main: parses the options, runs the inputs and reports.
//   --seed N      first seed (default 1)
//   --count N     inputs to run (default unbounded with --seconds, else 1000)
//   --seconds S   stop after this time (default none)
//   --out DIR     where findings go (default the current folder)
//   --hang S      processor seconds one input may take before it is a hang
//                 (default 20)
//   --replay FILE runs the one input in the file and exits non-zero on a finding
//   --provoke K   makes a fault of the kind (access, stack, divide, terminate,
//                 hang, escape) on the first input, to prove the capture
int runFuzzDriver(int argc, char** argv, FuzzTarget& target);
