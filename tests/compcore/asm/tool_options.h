// What the compiler's test tools share: the command line of the assembler's
// tools,
//   TOOL --cpu kx5|z180 [--org ADDRESS] FILE
// (ADDRESS is 16-bit, or page and offset as 0xPPOOOO), buffered standard
// output, and the guard that turns an exception into a message and an exit
// code.
#pragma once

#include "compcore/base/exceptions.h"
#include "compcore/base/target_cpu.h"

#include <fcntl.h>
#include <io.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

struct ToolOptions {
    int cpu = -1;               // selectTargetCpu's argument
    uint32_t origin = 0;
    const char* file = nullptr;
};

inline bool parseToolOrigin(const char* text, uint32_t& origin)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (end == text || *end != '\0' || value > 0xFFFFFFul)
        return false;
    origin = static_cast<uint32_t>(value);
    return true;
}

// "kx5" or "z180" into selectTargetCpu's argument.
inline bool parseToolCpu(const std::string& text, int& cpu)
{
    if (text == "kx5")
        cpu = kMakerCpu;
    else if (text == "z180")
        cpu = kZ180Cpu;
    else
        return false;
    return true;
}

inline bool parseToolOptions(int argc, char** argv, ToolOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cpu" && i + 1 < argc) {
            if (!parseToolCpu(argv[++i], options.cpu))
                return false;
        } else if (arg == "--org" && i + 1 < argc) {
            if (!parseToolOrigin(argv[++i], options.origin))
                return false;
        } else if (options.file == nullptr && arg.compare(0, 2, "--") != 0) {
            options.file = argv[i];
        } else {
            return false;
        }
    }
    return options.cpu >= 0 && options.file != nullptr;
}

// Prints the tool's usage; answers the exit code of a bad command line.
inline int toolUsage(const char* tool)
{
    std::fprintf(stderr, "usage: %s --cpu kx5|z180 [--org ADDRESS] FILE\n"
                         "  ADDRESS is 16-bit, or page and offset as 0xPPOOOO\n", tool);
    return 2;
}

// Opens the input file in binary mode; says on stderr why when it cannot.
inline bool openToolInput(const char* tool, const char* file, std::ifstream& in)
{
    in.open(file, std::ios::binary);
    if (!in)
        std::fprintf(stderr, "%s: cannot read %s\n", tool, file);
    return static_cast<bool>(in);
}

// Standard output in binary mode (lines end in a bare newline, as in the
// golden files) and fully buffered: one write per buffer, not per line or
// character, so that timing a tool measures its work rather than the
// console. Write it with toolPrintf.
inline void bufferToolOutput()
{
    // The C run-time refuses buffers of 32 KB and more.
    static char buffer[16384];
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

// printf into the buffered standard output: the run-time's own printf
// writes every call straight through, whatever the buffering.
inline void toolPrintf(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
inline void toolPrintf(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    if (static_cast<size_t>(length) < sizeof text) {
        std::fwrite(text, 1, static_cast<size_t>(length), stdout);
        return;
    }
    std::string longer(static_cast<size_t>(length) + 1, '\0');
    va_start(arguments, format);
    std::vsnprintf(&longer[0], longer.size(), format, arguments);
    va_end(arguments);
    std::fwrite(longer.data(), 1, static_cast<size_t>(length), stdout);
}

// A listed text against the pattern of a numbered text (how the tools recover
// a message's number): a printf conversion in the pattern matches any run of
// text (a length modifier such as "l" is part of it), "%%" a percent sign.
inline bool matchesMessagePattern(const char* text, const char* pattern)
{
    if (*pattern == '\0')
        return *text == '\0';
    if (pattern[0] == '%' && pattern[1] && pattern[1] != '%') {
        const char* rest = pattern + 1;
        while (*rest && !std::strchr("sdxXucioefg", *rest))
            ++rest;
        if (*rest)
            ++rest;
        for (const char* t = text;; ++t) {
            if (matchesMessagePattern(t, rest))
                return true;
            if (*t == '\0')
                return false;
        }
    }
    if (pattern[0] == '%' && pattern[1] == '%')
        return *text == '%' && matchesMessagePattern(text + 1, pattern + 2);
    return *text == *pattern && matchesMessagePattern(text + 1, pattern + 1);
}

// The exit code of a tool that an exception ended.
constexpr int kToolFailed = 3;

// Runs the tool's body; an exception the body lets through is said on stderr
// (after the output so far) and ends the tool with the failure code instead
// of terminate.
template <typename Body>
int runToolGuarded(const char* tool, Body body, int failedCode = kToolFailed)
{
    int code = failedCode;
    try {
        code = body();
    } catch (const xErr& error) {
        char text[kExceptionBoxTextSize];
        error.getMessage(text, sizeof text);
        std::fflush(stdout);
        std::fprintf(stderr, "%s: stopped by the compiler's exception: %s\n", tool, text);
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: stopped by an exception: %s\n", tool, error.what());
    } catch (...) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: stopped by an unknown exception\n", tool);
    }
    std::fflush(stdout);
    return code;
}
