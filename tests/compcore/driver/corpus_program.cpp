/*
 * Reads what a corpus program states about itself in its first comment, varies its filler size,
 * and judges a finished run. The header's result words become little-endian bytes at running
 * offsets, and these are later compared byte by byte with simulator memory from kResultArea on.
 * Parsing never stops at a bad line: it is kept in the header's fault, so a caller must look there
 * before it relies on the results.
 */
#include "tests/compcore/driver/corpus_program.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

constexpr uint16_t kResultArea = 0xB000;
constexpr int kFillerBytesPerLine = 64;

// Turns one stated value into the bytes the target stores, lowest first: "int" with "-5" gives FB
// FF. Nothing is appended when it answers false.
bool encode(const std::string& type, const std::string& text, std::vector<uint8_t>& bytes)
{
    uint32_t value = 0;
    size_t size = 0;
    if (type == "float") {
        const float number = std::strtof(text.c_str(), nullptr);
        std::memcpy(&value, &number, sizeof value);
        size = 4;
    } else {
        char* end = nullptr;
        // Base 0 also takes 0x and octal forms, and the 64-bit parse keeps a ulong such as
        // 4000000000 from being clamped where the host's long has 32 bits.
        value = static_cast<uint32_t>(std::strtoll(text.c_str(), &end, 0));
        // Refuses both a text without digits and one with characters left after the number.
        if (end == text.c_str() || *end)
            return false;
        if (type == "char" || type == "uchar")
            size = 1;
        else if (type == "int" || type == "uint")
            size = 2;
        else if (type == "long" || type == "ulong")
            size = 4;
        else
            return false;
    }
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return true;
}

// "FIRST-LAST" with 0 < FIRST <= LAST.
bool readRange(const std::string& text, int& first, int& last)
{
    char* end = nullptr;
    first = static_cast<int>(std::strtol(text.c_str(), &end, 10));
    if (*end != '-')
        return false;
    const char* const second = end + 1;
    last = static_cast<int>(std::strtol(second, &end, 10));
    // A second number must be there and end the text, so "1-300" passes while "5-", "0-4" and
    // "9-3" do not.
    return end != second && *end == 0 && first > 0 && first <= last;
}

std::string hexByte(uint8_t byte)
{
    static const char kDigits[] = "0123456789ABCDEF";
    return {' ', kDigits[byte >> 4], kDigits[byte & 15]};
}

}  // namespace

CorpusHeader readCorpusHeader(const std::string& source)
{
    CorpusHeader header;
    // Without a comment end this is npos, and the whole source is read as the header.
    const size_t end = source.find("*/");
    std::istringstream lines(source.substr(0, end));
    // Runs on across all "result:" lines without alignment: char, int, long lie at offsets 0, 1
    // and 3.
    uint16_t offset = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Drops the comment's own opening and leading stars, so a keyword is found on its first
        // line as well as on later ones.
        const size_t start = line.find_first_not_of(" \t/*");
        if (start == std::string::npos)
            continue;
        const std::string text = line.substr(start);
        if (text.compare(0, 14, "pending: z180 ") == 0) {
            header.pendingZ180 = text.substr(14);
        } else if (text.compare(0, 18, "pending: defaults ") == 0) {
            header.pendingIde = text.substr(18);
        } else if (text.compare(0, 8, "message:") == 0) {
            header.messages.push_back(text.substr(text.find_first_not_of(' ', 8)));
        } else if (text.compare(0, 13, "all warnings:") == 0) {
            header.allWarnings.push_back(text.substr(text.find_first_not_of(' ', 13)));
        } else if (text.compare(0, 8, "filler: ") == 0) {
            if (!readRange(text.substr(8), header.fillerFirst, header.fillerLast))
                header.fault = line;
        } else if (text.compare(0, 7, "result:") == 0) {
            std::istringstream words(text.substr(7));
            for (std::string type, value; words >> type >> value;) {
                ExpectedResult expected{type, value, offset, {}};
                if (!encode(type, value, expected.bytes))
                    header.fault = line;
                offset = static_cast<uint16_t>(offset + expected.bytes.size());
                header.results.push_back(expected);
            }
        }
    }
    return header;
}

std::string withFiller(const std::string& source, int n)
{
    // A search that starts at npos finds nothing, so one missing marker makes the later ones npos
    // too and the single check below suffices.
    const size_t function = source.find("void filler()");
    const size_t open = source.find("#asm", function);
    const size_t close = source.find("#endasm", open);
    if (function == std::string::npos || open == std::string::npos || close == std::string::npos)
        return {};
    std::string bytes = "#asm\n";
    // For n = 130 this writes lines of 64, 64 and 2 bytes; for 0 the block stays empty.
    for (int left = n; left > 0; left -= kFillerBytesPerLine) {
        bytes += "    db 0";
        for (int i = 1; i < std::min(left, kFillerBytesPerLine); ++i)
            bytes += ",0";
        bytes += "\n";
    }
    return source.substr(0, open) + bytes + source.substr(close);
}

std::string resultDifferences(const sim::Simulator& simulator, const sim::SimStop& stop,
                              const CorpusHeader& header)
{
    std::ostringstream out;
    // After any other stop the result area may be incomplete, so only the stop is told, with its
    // address and value in hex.
    if (stop.reason != sim::StopReason::Exit || stop.value != 0) {
        out << sim::stopReasonName(stop.reason) << " at " << std::hex << stop.pc << " value " << stop.value;
        return out.str();
    }
    for (const ExpectedResult& expected : header.results) {
        std::string actual, wanted;
        for (size_t i = 0; i < expected.bytes.size(); ++i) {
            actual += hexByte(simulator.peek8(static_cast<uint16_t>(kResultArea + expected.offset + i)));
            wanted += hexByte(expected.bytes[i]);
        }
        if (actual != wanted)
            out << expected.type << " " << expected.text << " at result offset " << expected.offset << ":" << actual
                << " for" << wanted << "; ";
    }
    return out.str();
}
