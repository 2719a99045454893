// Times the source editor on large files: opening a file in an editor window
// up to its first paint, and searching the text it holds for a word on its
// last line (exact case and any case) and for a word it does not hold.
//   editor_open_search.exe [--runs N]
#include "bench/window_bench.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/vrxedit.h"
#include "gui/textwin/vrxview.h"
#include "gui/textwin/window_settings.h"
#include "platform/services/modal_box.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kHeldLines = 10000;   // the most lines an editor holds
const char* const kLastLineWord = "zebraQuokka";
const char* const kMissingWord = "notAnywhereHere";

int gBoxes = 0;
std::string gFirstBoxText;

// Boxes (the "too many lines" one when the large file is cut) are counted
// and answered OK, so that no run waits for a user.
int answerBox(HWND, const char* text, const char*, UINT)
{
    if (gBoxes++ == 0)
        gFirstBoxText = text ? text : "";
    return IDOK;
}

// An editor that notes its first paint.
class TimedEditor : public cTextEdit {
public:
    TimedEditor(TWindow* parent, const char* name) : cTextEdit(parent, name) {}
    void Paint(TDC& dc, bool erase, TRect& rect) override
    {
        cTextEdit::Paint(dc, erase, rect);
        painted = true;
    }
    bool painted = false;
};

// A C-like file of the given number of lines (CR LF between them, none after
// the last: a final line break would start one more, empty, line); the word
// is only on line lastHeld (from 0).
void writeSource(const std::string& path, int lines, int lastHeld)
{
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 40);
    int line = 0;
    auto add = [&](const std::string& s) {
        if (line < lines) {
            text += line == lastHeld ? "    int " + std::string(kLastLineWord) + " = 1;   /* last held */" : s;
            if (++line < lines)
                text += "\r\n";
        }
    };
    for (int f = 0; line < lines; ++f) {
        const std::string n = std::to_string(f);
        add("/* function " + n + ": adds up a table */");
        add("static int sum" + n + "(const int *table, int count)");
        add("{");
        add("    int total = 0, i;");
        add("    for (i = 0; i < count; i++)");
        add("        total += table[i] * " + n + ";");
        add("    return total;");
        add("}");
        add("");
    }
    std::ofstream(path, std::ios::binary) << text;
}

struct Figures {
    std::vector<double> open, findAnyCase, findExactCase, findMissing;
};

// One run over a file: open up to the first paint, then the three searches.
bool runOnce(TWindow& host, const std::string& path, Figures& figures)
{
    double start = benchMs();
    auto editor = std::make_unique<TimedEditor>(&host, path.c_str());
    editor->Attr.X = 0;
    editor->Attr.Y = 0;
    editor->Attr.W = 640;
    editor->Attr.H = 480;
    editor->Create();
    editor->Show(SW_SHOWNORMAL);
    editor->UpdateWindow();
    figures.open.push_back(benchMs() - start);
    if (!editor->painted || editor->lineCount() != kHeldLines) {
        std::printf("  not painted or wrong line count (%d, painted %d)\n", editor->lineCount(), editor->painted);
        return false;
    }

    const int32_t expected = static_cast<int32_t>(textPosition(kHeldLines - 1, 8));
    start = benchMs();
    const int32_t anyCase = editor->find(kLastLineWord, 0, 0, kNoPosition);
    figures.findAnyCase.push_back(benchMs() - start);
    start = benchMs();
    const int32_t exactCase = editor->find(kLastLineWord, kSearchCaseSensitive, 0, kNoPosition);
    figures.findExactCase.push_back(benchMs() - start);
    start = benchMs();
    const int32_t missing = editor->find(kMissingWord, 0, 0, kNoPosition);
    figures.findMissing.push_back(benchMs() - start);
    editor.reset();
    pumpMessages();
    if (anyCase != expected || exactCase != expected || missing != kNoPosition) {
        std::printf("  wrong search results (%d, %d, %d; expected %d)\n", anyCase, exactCase, missing, expected);
        return false;
    }
    return true;
}

void report(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("  %-28s min %8.1f ms  median %8.1f ms  max %8.1f ms%s\n", what, times.front(),
                times[times.size() / 2], times.back(), times.back() < 1000.0 ? "" : "  (over one second)");
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));

    setModalBoxFunction(answerBox);
    loadProgramTexts();

    LOGFONTA font{};
    font.lfHeight = -14;
    font.lfCharSet = ANSI_CHARSET;
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::strcpy(font.lfFaceName, "Courier New");
    gDisplayOptions[kEditorDisplay].font = font;

    TWindow* host = showHostWindow("editor benchmark");

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "vireon_bench_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);

    struct Case {
        const char* name;
        int lines;
    };
    const Case cases[] = {{"large.c", 100000}, {"held.c", kHeldLines}};
    bool ok = true;
    for (const Case& c : cases) {
        const std::string path = folder + c.name;
        writeSource(path, c.lines, kHeldLines - 1);
        gBoxes = 0;
        Figures figures;
        for (int run = 0; run < runs && ok; ++run)
            ok = runOnce(*host, path, figures);
        DeleteFileA(path.c_str());
        if (!ok)
            break;
        std::printf("%s: %d lines, %d held; %d boxes in %d runs%s%s\n", c.name, c.lines, kHeldLines, gBoxes, runs,
                    gBoxes ? ", the first: " : "", gBoxes ? gFirstBoxText.c_str() : "");
        report("open to first paint", figures.open);
        report("find, flags 0 (any case)", figures.findAnyCase);
        report("find, flags 1 (exact case)", figures.findExactCase);
        report("find a missing word", figures.findMissing);
    }
    RemoveDirectoryA(folder.c_str());
    std::fflush(stdout);
    return ok ? 0 : 1;
}
