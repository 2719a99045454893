// The core of the compilefile test tool, shared with the tests that compile
// the program corpus: the BIOS and then a program compiled to files by the
// road of the IDE's targetless compile command, with every message and box
// turned into a line of text.
#pragma once

#include <string>
#include <vector>

struct CompileFileOptions {
    int cpu = 0;               // selectTargetCpu's argument
    // The settings the IDE starts with: the factory project (when no project
    // is named) and every setting at its built-in value ("No Bouncers" 1).
    // Off: the compiler's own start values (no run-time checks, "No
    // Bouncers" 0, no project), for tests written against them.
    bool ideSettings = true;
    std::string project;       // a ".vrp" file to load first, or empty: the factory project
    std::string libDir;        // the library directory file; empty: the kit's
    std::string ideFolder;     // the IDE's folder; empty: the library directory file's
    std::string bios;          // the BIOS source; empty: the kit's for the CPU
    std::string program;       // the program source
    int programCompiles = 1;   // how often the program is compiled after the BIOS (for timing)
};

// How long the compiles of compileFileToImages took, in milliseconds.
struct CompileTimes {
    double bios = 0;
    std::vector<double> program;   // one for each compile of the program
};

// Exit codes of the tool.
constexpr int kCompileClean = 0;
constexpr int kCompileFailed = 1;
constexpr int kCompileCouldNotStart = 2;

// What the IDE's compile commands store before a compile of the source: the
// file, whether the BIOS is compiled (with it), and that compile's memory
// layout. compileProgram then runs the compile.
void storeCompileOf(const std::string& path, bool withBios);

// The kit folder of the build ("...\fixtures\target\"), found beside the
// running program.
std::string kitFolderBesideProgram();
// The kit's BIOS source for the CPU, in the given kit folder.
std::string kitBiosFor(const std::string& kitFolder, int cpu);

// Compiles the BIOS, then the program; appends one line per message entry
// ("FILE(LINE,COL): error|warning NNN: text") and per box ("box: CAPTION:
// TEXT"); answers 0 for a clean compile, 1 when the compile failed, 2 when it
// could not start (missing library directory, BIOS or program file).
int compileFileToImages(const CompileFileOptions& options, std::vector<std::string>& lines,
                        CompileTimes* times = nullptr);

// The "error NNN: text" (or "warning NNN: text") part of a listed entry's
// text; NNN is the number of the message text the entry matches best (the
// most literal characters), left out for the compiler's literal texts and
// for texts carried by a bare "%s" message.
std::string numberedMessage(int kind, const char* entryText);
