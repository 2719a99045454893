/*
 * Makes mutated inputs, feeds them one by one to a FuzzTarget and reports what goes wrong.
 * runFuzzDriver reads the options, moves the process into a fresh work folder, sets the target up,
 * and then lets a Runner either generate inputs from a seed or replay one file. After each input
 * the runner lets the target clean up, compares the files on disk with the recorded ones and
 * compares the count of live heap blocks with that of the run before. The file helpers and the
 * runner share the lists of input and set-up files, so a target should write its inputs through
 * writeFuzzInputFile for them to be checked and deleted. Set-up files are recorded once, after
 * setUp and before the first input.
 */
#include "tests/fuzz/fuzz_support.h"

#include "compcore/base/exceptions.h"
#include "platform/heap/mem_pool.h"
#include "tests/fuzz/crash_capture.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

constexpr size_t kMaxInputSize = 256 * 1024;
constexpr int kMaxFindingFiles = 25;

// ---- making inputs

bool isDoubleByteLead(uint8_t byte)
{
    // The two ranges are the lead bytes of Shift-JIS; the values between them, 0xA0 to 0xDF, stand
    // alone as single bytes.
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

uint8_t doubleByteLead(FuzzRandom& random)
{
    for (;;) {
        // The draw spans 0x81 to 0xFC (0x81 + 0x7B), which takes in the gap between the two
        // ranges. Drawing again on a miss keeps the 60 valid lead bytes equally likely.
        const uint8_t byte = static_cast<uint8_t>(0x81 + random.below(0x7C));
        if (isDoubleByteLead(byte))
            return byte;
    }
}

// Bytes that readers of text treat specially.
constexpr char kSpecialBytes[] = "\"'\\/*#;=,()[]{}<>$:.+-\t \r\n\x7f\xff\x1a";

const char* const kSpecialNumbers[] = {
    "0",     "-1",    "65535",      "65536",      "32767",      "-32768",     "2147483647", "4294967295",
    "0x7FFF", "0xFFFF", "0x10000", "0xFFFFFFFF", "99999999999999999999", "0x", "1e999", "0777777777777",
};

void bitFlip(std::string& text, FuzzRandom& random)
{
    if (text.empty())
        return;
    // The exclusive or with a single set bit changes exactly one bit of one byte. The test above
    // keeps an empty text from being indexed.
    text[random.below(static_cast<uint32_t>(text.size()))] ^= static_cast<char>(1u << random.below(8));
}

// Picks an insertion point or cut rather than a byte: the end of the text counts too, so a text of
// 3 bytes gives 0 to 3 and an empty one gives 0. Callers that index a byte must draw below size()
// instead.
size_t position(const std::string& text, FuzzRandom& random)
{
    return random.below(static_cast<uint32_t>(text.size() + 1));
}

void insertBytes(std::string& text, FuzzRandom& random)
{
    std::string bytes;
    for (uint32_t n = 1 + random.below(8); n > 0; --n)
        bytes.push_back(static_cast<char>(random.below(256)));
    text.insert(position(text, random), bytes);
}

void deleteRange(std::string& text, FuzzRandom& random)
{
    if (text.empty())
        return;
    const size_t at = random.below(static_cast<uint32_t>(text.size()));
    // Removes up to 16 bytes, or now and then up to 512. erase stops at the end of the text, so
    // the count needs no clamp.
    text.erase(at, 1 + random.below(random.chance(4) ? 512 : 16));
}

void splice(std::string& text, const std::string& other, FuzzRandom& random)
{
    // Joins a head of this text to a tail of the other, each cut at its own place: "abcd" cut at 2
    // and "wxyz" cut at 3 give "abz". Either part may be empty.
    text = text.substr(0, position(text, random)) + other.substr(position(other, random));
}

void repeatChunk(std::string& text, FuzzRandom& random)
{
    if (text.empty())
        return;
    const size_t at = random.below(static_cast<uint32_t>(text.size()));
    const std::string chunk = text.substr(at, 1 + random.below(64));
    std::string repeated;
    // The size is tested before each append, so the repeats can pass 32768 by less than one chunk
    // of at most 64 bytes.
    for (uint32_t n = 2 + random.below(random.chance(8) ? 400 : 8); n > 0 && repeated.size() < 32768; --n)
        repeated += chunk;
    // The copies go in front of the original chunk, which stays: "xaby" with the chunk "ab" and
    // two repeats becomes "xabababy".
    text.insert(at, repeated);
}

void truncate(std::string& text, FuzzRandom& random)
{
    text.resize(position(text, random));
}

void longLine(std::string& text, const std::vector<std::string>& tokens, FuzzRandom& random)
{
    // Gives 200 to 999 bytes, or up to 9199 on the rarer branch, to get past fixed line and name
    // buffers.
    const uint32_t length = 200 + random.below(random.chance(4) ? 9000 : 800);
    std::string run;
    if (!tokens.empty() && random.chance(2)) {
        const std::string& token = tokens[random.below(static_cast<uint32_t>(tokens.size()))];
        // Whole tokens are appended, so the run may end a little past the length. A target may
        // list an empty token; the random space is then what makes the run grow and the loop end.
        while (run.size() < length)
            run += token + (random.chance(2) ? " " : "");
    } else {
        // One byte repeated: a capital letter or any byte value, zero and line ends included.
        run.assign(length, static_cast<char>(random.chance(2) ? 'A' + random.below(26) : random.below(256)));
    }
    text.insert(position(text, random), run);
}

// A lead byte with no second byte: before a line end, at the end, or before
// a quote or a backslash that it would otherwise swallow.
void loneLeadByte(std::string& text, FuzzRandom& random)
{
    const char lead = static_cast<char>(doubleByteLead(random));
    switch (random.below(3)) {
    case 0: {
        // The search starts at a random place and takes the first line end from there; when none
        // follows, the lead byte goes to the end of the text.
        const size_t end = text.find_first_of("\r\n", position(text, random));
        text.insert(end == std::string::npos ? text.size() : end, 1, lead);
        break;
    }
    case 1:
        text.push_back(lead);
        break;
    default: {
        // Put directly before a quote or backslash, the lead byte makes a double-byte reader take
        // that character as its second half, so a string or an escape may not end where it seems
        // to.
        const size_t at = text.find_first_of("\"'\\", position(text, random));
        text.insert(at == std::string::npos ? text.size() : at, 1, lead);
        break;
    }
    }
}

void nulByte(std::string& text, FuzzRandom& random)
{
    text.insert(position(text, random), 1, '\0');
}

void loneCarriageReturn(std::string& text, FuzzRandom& random)
{
    // Looks for a line end from a random place on. Either its line feed is dropped, leaving the
    // carriage return alone, or an extra carriage return goes in at another random place.
    const size_t pair = text.find("\r\n", position(text, random));
    if (pair != std::string::npos && random.chance(2))
        text.erase(pair + 1, 1);
    else
        text.insert(position(text, random), 1, '\r');
}

void insertToken(std::string& text, const std::vector<std::string>& tokens, FuzzRandom& random)
{
    if (tokens.empty())
        return;
    text.insert(position(text, random), tokens[random.below(static_cast<uint32_t>(tokens.size()))]);
}

void specialByte(std::string& text, FuzzRandom& random)
{
    // The array's closing zero is left out of the draw; nulByte inserts that value.
    const char byte = kSpecialBytes[random.below(sizeof kSpecialBytes - 1)];
    if (!text.empty() && random.chance(2))
        text[random.below(static_cast<uint32_t>(text.size()))] = byte;
    else
        text.insert(position(text, random), 1, byte);
}

// Replaces a run of digits (or inserts) with a boundary number.
void specialNumber(std::string& text, FuzzRandom& random)
{
    const char* number = kSpecialNumbers[random.below(sizeof kSpecialNumbers / sizeof kSpecialNumbers[0])];
    // The search can land inside a number: in "1234" searched from offset 2, just "34" is
    // replaced, so 65535 gives "1265535".
    const size_t digit = text.find_first_of("0123456789", position(text, random));
    if (digit == std::string::npos) {
        text.insert(position(text, random), number);
        return;
    }
    size_t end = digit;
    // Takes hex digits as well, so "x=1F;" becomes "x=-1;" and not "x=-1F;". An "x" ends the run:
    // in "0x1F" a match on the leading 0 replaces that digit alone.
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end])))
        ++end;
    text.replace(digit, end - digit, number);
}

// Builds a text of random lines with 1 to 8 tokens each, with no regard to syntax. Without tokens
// the result is empty, and no random number is drawn.
std::string grammarInput(const std::vector<std::string>& tokens, const char* lineEnd, FuzzRandom& random)
{
    std::string text;
    if (tokens.empty())
        return text;
    // The empty gap lets neighbours fuse into a new token, as "+" and "+" into "++".
    static const char* const kGaps[] = {" ", "", "\t", "  "};
    for (uint32_t lines = 1 + random.below(random.chance(4) ? 60 : 12); lines > 0; --lines) {
        for (uint32_t n = 1 + random.below(8); n > 0; --n) {
            text += tokens[random.below(static_cast<uint32_t>(tokens.size()))];
            text += kGaps[random.below(4)];
        }
        text += lineEnd;
    }
    return text;
}

}  // namespace

// One step of the SplitMix64 generator: the state moves on by a fixed amount and the result is a
// scrambled copy of it. The same starting state therefore gives the same sequence on every
// machine, which reproducing an input by seed and index relies on.
uint64_t FuzzRandom::next()
{
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::string makeFuzzInput(uint64_t seed, uint64_t index, const std::vector<std::string>& corpus,
                          const std::vector<std::string>& tokens, const char* lineEnd)
{
    // Each input gets a generator of its own, made from seed and index, so input 500 can be
    // rebuilt without making the 499 before it. The odd factor maps different indexes to different
    // starting values. The corpus and token lists must also keep their contents and order, because
    // the draws are positions in them.
    FuzzRandom random(FuzzRandom(seed).next() ^ (index * 0xD1B54A32D192ED03ull));
    const uint32_t corpusSize = static_cast<uint32_t>(corpus.size());
    std::string text;
    // The test for an empty corpus comes first, so the pick below is not made from zero entries.
    const bool fromGrammar = corpus.empty() || random.chance(4);
    if (fromGrammar)
        text = grammarInput(tokens, lineEnd, random);
    else
        text = corpus[random.below(corpusSize)];
    // A grammar input is mostly kept as made; a fixture is always changed.
    const uint32_t mutations = fromGrammar ? random.below(3) : 1 + random.below(random.chance(4) ? 24 : 6);
    // A grammar text gets 0 to 2 changes, a fixture 1 to 6 or, on the rarer branch, 1 to 24. They
    // build on one another, each working on the result of the last.
    for (uint32_t n = 0; n < mutations; ++n) {
        // Fourteen equal shares, of which insertToken has two. A new mutation needs a larger bound
        // here, and changing the bound or the order changes what every seed and index produce.
        switch (random.below(14)) {
        case 0: bitFlip(text, random); break;
        case 1: insertBytes(text, random); break;
        case 2: deleteRange(text, random); break;
        // The other half comes from the corpus or from fresh grammar text; with no corpus it is
        // grammar text, since the size is tested before the pick.
        case 3:
            splice(text, corpusSize && random.chance(2) ? corpus[random.below(corpusSize)]
                                                       : grammarInput(tokens, lineEnd, random),
                   random);
            break;
        case 4: repeatChunk(text, random); break;
        case 5: truncate(text, random); break;
        case 6: longLine(text, tokens, random); break;
        case 7: loneLeadByte(text, random); break;
        case 8: nulByte(text, random); break;
        case 9: loneCarriageReturn(text, random); break;
        case 10:
        case 11: insertToken(text, tokens, random); break;
        case 12: specialByte(text, random); break;
        default: specialNumber(text, random); break;
        }
        // Cut after each change and not just at the end, because splices and repeats would
        // otherwise build on an already oversized text.
        if (text.size() > kMaxInputSize)
            text.resize(kMaxInputSize);
    }
    return text;
}

// ---- files

namespace {

std::string gWorkFolder;   // with its trailing backslash
// Names and bytes of the files written for the current input. checkFiles compares them with the
// disk, then runOne deletes the files and empties the list.
std::vector<std::pair<std::string, std::string>> gInputFiles;
// The files the target's set-up put into the work folder: inputs of every run.
std::vector<std::pair<std::string, std::string>> gSetUpFiles;

// "*" or "*.ext" (case-insensitive), all the drivers need.
bool matchesPattern(const char* name, const char* pattern)
{
    if (std::strcmp(pattern, "*") == 0)
        return true;
    // A pattern without a leading star must match the whole name.
    if (pattern[0] != '*')
        return lstrcmpiA(name, pattern) == 0;
    const size_t nameLength = std::strlen(name);
    const size_t tailLength = std::strlen(pattern + 1);
    // Compares the end of the name with what follows the star: for "PROG.MAP" and "*.map" the last
    // 4 characters match. The length test comes first, so that the pointer can't fall before the
    // start of a short name.
    return nameLength >= tailLength && lstrcmpiA(name + nameLength - tailLength, pattern + 1) == 0;
}

// Walks the folder and its subfolders and returns names relative to the outermost one, such as
// "bios\\X.C". The folder must end in a backslash, because names are appended to it directly.
std::vector<std::string> filesOf(const std::string& folder, const std::string& prefix, const char* pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // Lists everything and filters by pattern afterwards; a search for "*.c" would pass over
    // subfolders whose own names do not match.
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            for (const std::string& inner : filesOf(folder + name + "\\", prefix + name + "\\", pattern))
                names.push_back(inner);
        } else if (matchesPattern(name.c_str(), pattern)) {
            names.push_back(prefix + name);
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
    // Sorted so that the result does not depend on the order in which the file system lists its
    // entries.
    std::sort(names.begin(), names.end());
    return names;
}

// Empties the folder from the inside out, since RemoveDirectoryA removes just empty folders. A
// folder that does not exist is passed over without an error.
void removeFolder(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeFolder(path + "\\");
            } else {
                // DeleteFileA refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(find, &found));
        // The search is closed before the folder is removed, because an open search handle keeps
        // the folder in use.
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

// Writes the file and records its bytes as what checkFiles expects to find after the run. Writing
// the same name again, in any letter case, replaces the record, so the last bytes written count.
void writeFuzzInputFile(const std::string& name, const std::string& bytes)
{
    SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The stream is a temporary that closes at the end of this statement, so the bytes are handed
    // to the system before the target opens the file.
    std::ofstream(name, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                static_cast<std::streamsize>(bytes.size()));
    for (auto& file : gInputFiles)
        if (lstrcmpiA(file.first.c_str(), name.c_str()) == 0) {
            file.second = bytes;
            return;
        }
    gInputFiles.push_back({name, bytes});
}

// Sets the last-write time from seconds since 1970 and leaves the other two times as they are. A
// file that can't be opened is skipped silently.
void setFuzzFileTime(const std::string& name, uint32_t seconds)
{
    HANDLE file = CreateFileA(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    // 100-nanosecond steps since 1601.
    const uint64_t ticks = (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
    // 11644473600 is the number of seconds from 1601 to 1970. A time of 1600000000 thus gives
    // 132444736000000000 steps, split here into its low and high 32 bits.
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

// A file that can't be opened reads as an empty text, so checkFiles reports an input with content
// as changed when the run has deleted it.
std::string readFuzzFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string fuzzProgramFolder()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path, length);
    // Keeps the last separator, so callers can append a name directly.
    return text.substr(0, text.find_last_of("\\/") + 1);
}

std::vector<std::string> filesUnder(const std::string& folder, const char* pattern)
{
    return filesOf(folder, "", pattern);
}

// Splits at line feeds and drops one carriage return before each. "a\r\nb" gives "a" and "b"; a
// final line end adds no empty line, while blank lines in between are kept.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// ---- the runner

namespace {

struct Options {
    uint64_t seed = 1;
    // Zero stands for no limit on the number of inputs; parseOptions leaves it so when a time
    // limit is given.
    uint64_t count = 0;
    double seconds = 0;
    std::string out;
    unsigned hang = 20;
    std::string replay;
    std::string provoke;
};

// Options come as pairs of name and value. An unknown name or a name without a value returns
// false, which prints the usage. Numbers read with base 0 also take hex, so "--seed 0x10" is 16.
bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (option == "--seed")
            options.seed = std::strtoull(value, nullptr, 0);
        else if (option == "--count")
            options.count = std::strtoull(value, nullptr, 0);
        else if (option == "--seconds")
            options.seconds = std::atof(value);
        else if (option == "--out")
            options.out = value;
        else if (option == "--hang")
            options.hang = static_cast<unsigned>(std::atoi(value));
        else if (option == "--replay")
            options.replay = value;
        else if (option == "--provoke")
            options.provoke = value;
        else
            return false;
    }
    // With neither limit the loop in Runner::run would not end, so 1000 inputs are the default.
    if (options.count == 0 && options.seconds <= 0)
        options.count = 1000;
    if (options.hang == 0)
        options.hang = 20;
    if (!options.out.empty() && options.out.back() != '\\' && options.out.back() != '/')
        options.out += '\\';
    return true;
}

// Recurses until the stack runs out (the bound is never reached).
volatile int gDepthBound = 1 << 30;
int overflowStack(volatile char* previous, int depth)
{
    volatile char frame[512];
    frame[0] = previous ? previous[0] : 1;
    if (depth >= gDepthBound)
        return frame[0];
    // The volatile frame and the addition after the call keep the recursion from being turned into
    // a loop, so each level really takes its 512 bytes of stack.
    return overflowStack(frame, depth + 1) + frame[1];
}

// Causes one chosen kind of failure on purpose, to show that the driver notices it. runOne calls
// it for index 0 with the input armed and inside its try block, so "escape" ends as an ordinary
// finding. An unknown kind does nothing.
void provoke(const std::string& kind)
{
    if (kind == "access") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (kind == "stack") {
        overflowStack(nullptr, 0);
    } else if (kind == "divide") {
        // Neither operand known, so that a real division is made.
        volatile int zero = 0;
        volatile int dividend = 7;
        volatile int quotient = dividend / zero;
        (void)quotient;
    } else if (kind == "terminate") {
        std::terminate();
    } else if (kind == "hang") {
        volatile bool spinning = true;
        while (spinning) {
        }
    } else if (kind == "escape") {
        throw std::runtime_error("provoked");
    }
}

// The work folder: the drivers' files live here, and TMP and TEMP point
// here, so that a file a reader forgets is seen.
std::string makeWorkFolder(const char* driver)
{
    char temp[MAX_PATH];
    // Must come before TMP and TEMP are changed below, because GetTempPathA reads them. The
    // process id in the name keeps drivers that run side by side apart.
    GetTempPathA(MAX_PATH, temp);
    const std::string folder =
        std::string(temp) + "vireon-fuzz-" + driver + "-" + std::to_string(GetCurrentProcessId()) + "\\";
    // A run that a crash or hang ended left its folder; Wine gives process
    // ids again, and its files must not pass for this run's set-up files.
    removeFolder(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    SetCurrentDirectoryA(folder.c_str());
    SetEnvironmentVariableA("TMP", folder.c_str());
    SetEnvironmentVariableA("TEMP", folder.c_str());
    return folder;
}

// The process's working set in bytes (0 when it cannot be read).
size_t workingSetBytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.WorkingSetSize : 0;
}

// Watches the process's working set across a run: the pools' block count
// misses memory held outside them (the run-time library's heap, the
// system's). The first minute lets the readers' caches and pools reach their
// size; after it the working set may not rise by more than kAllowedGrowth.
class WorkingSetWatch {
public:
    static constexpr ULONGLONG kWarmUpMs = 60000;
    static constexpr size_t kAllowedGrowth = 32u << 20;
    static constexpr uint64_t kSampleEvery = 64;

    explicit WorkingSetWatch(ULONGLONG start) : start_(start) {}

    // Samples every kSampleEvery inputs; answers a finding once the growth
    // passes the bound ("" otherwise).
    std::string sample(uint64_t index)
    {
        // Index 0 is sampled as well, then 64, 128 and so on. run() asks for a sample only when
        // the input itself gave no finding.
        if (index % kSampleEvery != 0)
            return "";
        const size_t now = workingSetBytes();
        // The peak is kept during the warm-up too, since the closing line of run() reports it.
        peak_ = std::max(peak_, now);
        if (GetTickCount64() - start_ < kWarmUpMs)
            return "";
        // Zero means no baseline yet: the first sample after the warm-up sets it. A reading that
        // failed gives 0 as well, so the next sample tries again.
        if (baseline_ == 0) {
            baseline_ = now;
            return "";
        }
        // With a baseline of 100 MB, 132 MB still passes and anything above it is a finding. It is
        // reported once, or every later sample would repeat it.
        if (reported_ || now <= baseline_ + kAllowedGrowth)
            return "";
        reported_ = true;
        return "the process's working set grew from " + megabytes(baseline_) + " to " + megabytes(now) +
               " after the first minute";
    }

    size_t peak() const { return peak_; }
    static std::string megabytes(size_t bytes)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
        return text;
    }

private:
    ULONGLONG start_;
    size_t baseline_ = 0;
    size_t peak_ = 0;
    bool reported_ = false;
};

// Runs inputs against one target and carries the heap block count from each run to the next. It
// keeps a reference to the target, which must outlive it.
class Runner {
public:
    Runner(FuzzTarget& target, const Options& options) : target_(target), options_(options) {}

    // Runs one input; answers the finding ("" when none).
    std::string runOne(uint64_t index, const std::string& input)
    {
        armInput(options_.seed, index, input);
        std::string finding;
        try {
            if (!options_.provoke.empty() && index == 0)
                provoke(options_.provoke);
            // An xErr is the system's normal way to refuse bad input and counts as no finding;
            // anything else that escapes is one.
            target_.run(input);
        } catch (const xErr&) {
        } catch (const std::exception& error) {
            finding = std::string("exception escaped: ") + error.what();
        } catch (...) {
            finding = "an exception outside the system's family escaped";
        }
        // The summary of a replayed run, not of the run again after growth.
        if (replaying_ && !rerunning_)
            summary_ = target_.summary();
        std::string dirty;
        try {
            // Runs even after the target threw, so that the next input does not start from
            // half-finished state. An exception from here is reported only when the run itself
            // gave no finding.
            dirty = target_.cleanUp();
        } catch (...) {
            dirty = "the clean-up threw";
        }
        disarmInput();
        if (finding.empty() && !dirty.empty())
            finding = dirty;
        // Has to follow cleanUp, which deletes the outputs a target is allowed to leave, and to
        // come before the list of input files is emptied.
        if (finding.empty() && target_.usesFiles())
            finding = checkFiles();
        const size_t live = MemLiveBlockCount();
        // The first run has nothing to compare with. Later ones compare with the run just before
        // and not with the start, and the order test keeps the unsigned difference from wrapping.
        const size_t grown = haveLive_ && live > live_ ? live - live_ : 0;
        live_ = live;
        haveLive_ = true;
        // Each input starts without the files of the one before.
        for (const auto& file : gInputFiles) {
            SetFileAttributesA(file.first.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(file.first.c_str());
        }
        gInputFiles.clear();
        if (finding.empty() && grown > 0) {
            // A reader may grow a pool the first time an input takes a path,
            // and keep it; a leak grows again when the same input runs again.
            if (rerunning_)
                return "heap pools hold " + std::to_string(grown) + " more live blocks after each run of the input";
            // From 100 blocks to 103 the input runs again: ending at 103 clears it, ending at 106
            // reports 3 more. The flag stops the recursion after this one level, and the second
            // run writes its own files anew because the list was emptied above.
            rerunning_ = true;
            finding = runOne(index, input);
            rerunning_ = false;
        }
        return finding;
    }

    int run()
    {
        const std::vector<std::string> corpus = target_.corpus();
        const std::vector<std::string> tokens = target_.tokens();
        const ULONGLONG start = GetTickCount64();
        WorkingSetWatch workingSet(start);
        uint64_t index = 0;
        int findings = 0;
        for (; options_.count == 0 || index < options_.count; ++index) {
            // Tested between inputs, so the last one may run past the time limit.
            if (options_.seconds > 0 && (GetTickCount64() - start) / 1000.0 >= options_.seconds)
                break;
            const std::string input = makeFuzzInput(options_.seed, index, corpus, tokens, target_.lineEnd());
            std::string finding = runOne(index, input);
            if (finding.empty())
                finding = workingSet.sample(index);
            if (finding.empty())
                continue;
            ++findings;
            // runOne has disarmed the input by now, and writeFinding gets just the message, so the
            // input is armed again around it.
            armInput(options_.seed, index, input);
            // Beyond the limit no more files are written, but findings are still counted and
            // printed, and seed and index are enough to make the input again.
            if (findings <= kMaxFindingFiles)
                writeFinding(finding.c_str());
            disarmInput();
            std::printf("finding %s seed %" PRIu64 " index %" PRIu64 ": %s\n", target_.name(), options_.seed,
                        index, finding.c_str());
        }
        // At least one millisecond, so that the rate below does not divide by zero.
        const double seconds = std::max(1, static_cast<int>(GetTickCount64() - start)) / 1000.0;
        std::printf("%s: seed %" PRIu64 ", %" PRIu64 " inputs in %.1f s (%.0f per second), %d findings, "
                    "peak working set %s\n",
                    target_.name(), options_.seed, index, seconds, index / seconds, findings,
                    WorkingSetWatch::megabytes(std::max(workingSet.peak(), workingSetBytes())).c_str());
        std::fflush(stdout);
        return findings ? 1 : 0;
    }

    // Runs the bytes of one file as they are, without mutation. Returns 2 when the file can't be
    // read, 1 on a finding and 0 otherwise.
    int replay(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", target_.name(), path.c_str());
            return 2;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string input = bytes.str();
        // Twice: a state that one input leaves behind shows on the next, in
        // the pools or in what the second run makes of the same input (a
        // state that flips back on the third run never grows the pools twice).
        replaying_ = true;
        std::string firstSummary;
        for (uint64_t index = 0; index < 2; ++index) {
            std::string finding = runOne(index, input);
            if (index == 0)
                firstSummary = summary_;
            else if (finding.empty() && summary_ != firstSummary)
                finding = "the second run gives another result (" + summary_ + ") than the first (" + firstSummary + ")";
            if (!finding.empty()) {
                std::printf("finding %s replaying %s: %s\n", target_.name(), path.c_str(), finding.c_str());
                return 1;
            }
        }
        std::printf("%s: %s runs clean%s%s\n", target_.name(), path.c_str(), summary_.empty() ? "" : ": ",
                    summary_.c_str());
        return 0;
    }

private:
    // Every input file unchanged, and nothing else left in the work folder.
    std::string checkFiles()
    {
        // Input names may be relative, which works because the work folder is the current one;
        // set-up files are recorded with full paths.
        for (const auto* files : {&gInputFiles, &gSetUpFiles})
            for (const auto& file : *files)
                if (readFuzzFile(file.first) != file.second)
                    return "the input file " + file.first + " changed on disk";
        for (const std::string& name : filesUnder(gWorkFolder)) {
            const std::string path = gWorkFolder + name;
            // A target may have written its input under a full path or a bare name, so both forms
            // of the found file are compared, without regard to case.
            const auto named = [&](const std::pair<std::string, std::string>& file) {
                return lstrcmpiA(file.first.c_str(), path.c_str()) == 0 ||
                       lstrcmpiA(file.first.c_str(), name.c_str()) == 0;
            };
            const bool isInput = std::any_of(gInputFiles.begin(), gInputFiles.end(), named) ||
                                 std::any_of(gSetUpFiles.begin(), gSetUpFiles.end(), named);
            if (!isInput) {
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                // Deleted before it is reported, so that the next input is not blamed for the same
                // file.
                DeleteFileA(path.c_str());
                return "a file was left behind: " + name;
            }
        }
        return "";
    }

    FuzzTarget& target_;
    Options options_;
    size_t live_ = 0;
    bool haveLive_ = false;
    bool rerunning_ = false;  // running an input again after its pools grew
    bool replaying_ = false;
    std::string summary_;
};

// Sets the target up and checks it has inputs to start from; returns what
// went wrong, or an empty text.
std::string setUpTarget(FuzzTarget& target)
{
    try {
        target.setUp();
        // Asked after setUp because a target may build its corpus from files that its set-up made.
        if (target.corpus().empty())
            return "its corpus is empty (is the driver run from the build's bin folder?)";
    } catch (const xErr& error) {
        return "message " + std::to_string(error.messageNumber());
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

}  // namespace

int runFuzzDriver(int argc, char** argv, FuzzTarget& target)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--seed N] [--count N] [--seconds S] [--out DIR] [--hang S] [--replay FILE] "
                     "[--provoke access|stack|divide|terminate|hang|escape]\n",
                     target.name());
        return 2;
    }
    // The output folder and the replay file are made absolute here, while the current folder is
    // still the caller's; makeWorkFolder changes it, and relative paths would then point into the
    // work folder.
    if (options.out.empty()) {
        char current[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, current);
        options.out = std::string(current) + "\\";
    } else {
        char full[MAX_PATH];
        GetFullPathNameA(options.out.c_str(), MAX_PATH, full, nullptr);
        options.out = full;
        CreateDirectoryA(options.out.c_str(), nullptr);
    }
    std::string replay = options.replay;
    if (!replay.empty()) {
        char full[MAX_PATH];
        GetFullPathNameA(replay.c_str(), MAX_PATH, full, nullptr);
        replay = full;
    }
    // Installed before the target is set up, so that it is already in place when setUp runs the
    // target's code.
    installCrashCapture(options.out, target.name(), options.hang);
    gWorkFolder = makeWorkFolder(target.name());
    const std::string setUpFault = setUpTarget(target);
    if (!setUpFault.empty()) {
        std::fprintf(stderr, "%s: set-up failed: %s\n", target.name(), setUpFault.c_str());
        // Windows does not remove a folder that is a process's current one, so the process steps
        // out first; the normal end below does the same.
        SetCurrentDirectoryA(options.out.c_str());
        removeFolder(gWorkFolder);
        return kExitSetUp;
    }
    for (const std::string& name : filesUnder(gWorkFolder))
        gSetUpFiles.push_back({gWorkFolder + name, readFuzzFile(gWorkFolder + name)});
    // Files that setUp wrote through writeFuzzInputFile are on this list too. Left there, they
    // would be deleted after the first input although later runs need them.
    gInputFiles.clear();
    Runner runner(target, options);
    const int result = replay.empty() ? runner.run() : runner.replay(replay);
    SetCurrentDirectoryA(options.out.c_str());
    removeFolder(gWorkFolder);
    return result;
}
