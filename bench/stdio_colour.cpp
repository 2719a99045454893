// Times the stdio window filling with program output: 1,000 lines, once
// plain and once with each line in another colour (an ANSI colour change at
// its start), from the first byte until the window has painted them; then
// the same into a window whose ring of rows is already full (every line
// drops the oldest row).
//   stdio_colour.exe [--runs N] [--lines N]
#include "bench/window_bench.h"
#include "gui/debugwin/vrxstdio.h"
#include "gui/textwin/window_settings.h"
#include "platform/services/modal_box.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int answerBox(HWND, const char*, const char*, UINT)
{
    return IDOK;
}

// The board sends program output in messages of at most this many bytes.
constexpr size_t kMessageBytes = 128;

// The program's output: numbered lines, each in the next of the sixteen
// colours when coloured.
std::string output(int lines, bool coloured)
{
    std::string text;
    for (int i = 0; i < lines; ++i) {
        if (coloured) {
            const int colour = i % 16;
            text += colour < 8 ? "\x1b[0;3" : "\x1b[1;3";
            text += static_cast<char>('0' + colour % 8);
            text += 'm';
        }
        char line[96];
        std::snprintf(line, sizeof line, "line %04d: the quick brown fox jumps over the lazy dog\r\n", i);
        text += line;
    }
    return text;
}

// One run: a fresh window, the bytes in the messages they arrive in from the
// board, and the paint of what they show; milliseconds.
void putInMessages(cTextStdio& terminal, const std::string& bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t at = 0; at < bytes.size(); at += kMessageBytes)
        terminal.putTerminalBytes(data + at, std::min(kMessageBytes, bytes.size() - at));
}

double runOnce(TWindow& host, const std::string& bytes, const std::string& filling)
{
    auto terminal = std::make_unique<cTextStdio>(&host);
    terminal->Attr.X = 0;
    terminal->Attr.Y = 0;
    terminal->Attr.W = 640;
    terminal->Attr.H = 480;
    terminal->Create();
    terminal->Show(SW_SHOWNORMAL);
    terminal->clear();
    // A full ring first, untimed.
    putInMessages(*terminal, filling);
    terminal->UpdateWindow();
    pumpMessages();
    const double start = benchMs();
    putInMessages(*terminal, bytes);
    terminal->UpdateWindow();
    pumpMessages();
    const double elapsed = benchMs() - start;
    terminal.reset();
    pumpMessages();
    return elapsed;
}

void report(const char* what, int lines, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("  %-10s %d lines: min %8.1f ms  median %8.1f ms  max %8.1f ms  (%.0f lines/s at the median)\n",
                what, lines, times.front(), median, times.back(), median > 0 ? lines * 1000.0 / median : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    int lines = 1000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--lines") == 0)
            lines = std::max(1, std::atoi(argv[i + 1]));
    }

    setModalBoxFunction(answerBox);
    loadProgramTexts();
    gStdioOptions.ansiEscapes = 1;
    gStdioOptions.dosColors = 1;
    gStdioOptions.cursor = 0;
    gStdioOptions.maxRows = 10000;
    gStdioOptions.maxCols = 80;

    TWindow* host = showHostWindow("stdio benchmark");

    for (const bool full : {false, true}) {
        std::printf("%s\n", full ? "into a full ring of 10,000 rows:" : "into a fresh window:");
        for (const bool coloured : {false, true}) {
            const std::string bytes = output(lines, coloured);
            const std::string filling = full ? output(static_cast<int>(gStdioOptions.maxRows), coloured) : "";
            std::vector<double> times;
            for (int run = 0; run < runs; ++run)
                times.push_back(runOnce(*host, bytes, filling));
            report(coloured ? "coloured" : "plain", lines, times);
        }
    }
    std::fflush(stdout);
    return 0;
}
