// The disassembly window: up to 64 instructions of target code read from
// the board, each with its address, code bytes, text and the clock cycles of
// the maker's CPU; the line that holds PC carries the execution colours, and
// a drag with the left button totals the cycles of the lines it passes.
// Also the execution-point header that the register, stack and watch
// windows put above each of their blocks.
#pragma once

#include "compcore/base/addr24.h"
#include "gui/textwin/vrxcirc.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class cTextCircular;

constexpr int kAsmMaxLines = 64;
constexpr size_t kAsmCodeSize = 260;
// The addresses of the decoded lines and, after the last, the address that
// follows it; the count of decoded lines.
extern ADDR24 gAsmLineAddress[kAsmMaxLines + 1];
extern int gAsmLineCount;
// The target code read at the first line's address.
extern uint8_t gAsmCode[kAsmCodeSize];

// Forgets the lines and the code read: the next request reads the target
// anew (a compile has put other code there).
void forgetDisassembledCode();

// Cycle counts that are not plain numbers.
constexpr int kCyclesBlockMove = 100;          // "6+7n"
constexpr int kCyclesBlockMoveIoFast = 101;    // "8+6n"
constexpr int kCyclesBlockMoveIoSlow = 102;    // "8+7n"
constexpr int kCyclesConditionalReturn = 255;  // " 8/2"

// The extra cycles an I/O or altd prefix costs: for ioi (0xD3) 1 when the
// instruction (its four bytes packed from the high byte down) matches a
// pattern of the table, else 2; 2 for ioe (0xDB) and altd (0x76); else 0.
int prefixCycles(uint8_t prefix, uint32_t instruction);
// The clock cycles of the instruction whose code bytes (at most four, as
// the line shows them) are given; see the constants above for the counts
// that are not plain numbers.
int instructionCycles(const uint8_t* bytes, size_t count);
// The line's four-character cycle column.
std::string cycleText(int cycles);

// Appends "----------" and the execution point: the statement's line and
// column, or "PC@" with the address; kExecutionHeaderLines lines.
constexpr int kExecutionHeaderLines = 2;
void appendExecutionHeader(ADDR24 pc, cTextCircular& window);
// The row width (text and the ring's closing byte) that holds every
// execution header whole, whatever its line and column.
uint32_t executionHeaderRowWidth();

class cTextAssembly : public cTextCircular {
public:
    // The column at which a drag total ends.
    static constexpr int kTotalEndColumn = 44;

    explicit cTextAssembly(TWindow* parent);

    void applyDisplayOptions() override;
    bool CanClose() override;
    void clear() override;

    // Appends one instruction's line and records its cycle count.
    void appendDisassemblyLine(ADDR24 address, const uint8_t* bytes, int16_t length, const std::string& text);
    // The cycle count of a shown line (0: not a plain number or no line).
    int lineCycles(int line) const;

protected:
    const TResponseTable& GetResponseTable() const override;

private:
    LRESULT onDragStart(WPARAM, LPARAM);
    LRESULT onDragMove(WPARAM, LPARAM);
    LRESULT onDragEnd(WPARAM, LPARAM);
    void cmHelp();
    // Shows the total of the lines from the drag's start row down to the
    // row above mouseLine.
    void showDragTotal(int mouseLine);
    // The row that shows a total gets its own text back.
    void restoreTotalRow();

    std::vector<int> cycles_;
    bool dragging_ = false;
    int dragStart_ = 0;
    int lastMouseLine_ = -1;
    int totalRow_ = -1;
    std::string totalRowText_;
};

// Shows the code at the address: bit 0 of the flags forces a new read, bit 1
// puts the caret on the address's line instead of the PC's.
void showDisassembly(ADDR24 address, uint32_t flags, cTextAssembly* window);
