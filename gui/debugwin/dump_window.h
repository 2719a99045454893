// The dump window: 128 bytes of target memory as 8 lines of 16 bytes in
// hexadecimal and as characters. It scrolls through the whole address space
// (physical, or logical with a page), reading the bytes again at every
// scroll; the same lines go into a dump file.
#pragma once

#include "compcore/base/addr24.h"
#include "gui/textwin/vrxcirc.h"

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int kDumpRows = 8;
constexpr int kDumpRowBytes = 16;
constexpr int kDumpBytes = kDumpRows * kDumpRowBytes;

// The first address shown in physical and in logical mode.
extern uint32_t gDumpPhysicalAddress;
extern ADDR24 gDumpLogicalAddress;
// Logical addresses are printed as page:offset.
extern bool gDumpShowPage;
// The dump's mode, as the dump dialog last set it: physical addresses, and
// in logical mode the code space (with separate instruction and data).
extern bool gDumpPhysicalMode;
extern bool gDumpCodeSpace;
// The bytes read last.
extern uint8_t gDumpData[kDumpBytes];

class cTextDump : public cTextCircular {
public:
    explicit cTextDump(TWindow* parent);

    void applyDisplayOptions() override;
    // Moves through memory: every scroll reads the bytes again; nothing
    // happens while a read runs, nor for SB_THUMBPOSITION.
    void vScroll(int code, int position) override;
    // The dump sets its own scroll range.
    void updateScrollRange() override {}
    void cursorDown() override;
    void cursorUp() override;
    void pageUp() override;
    void pageDown() override;
    bool busy() const { return busy_; }

protected:
    // Reads and shows the memory at the current address.
    void SetupWindow() override;
    const TResponseTable& GetResponseTable() const override;

private:
    void cmHelp();
    // Reads and shows the rows; a failed read is shown over the main window
    // and leaves the rows as they were.
    void readRows();
    // The scroll range 0 .. limit with the thumb at the line position.
    void showThumb(int position, int limit);

    bool busy_ = false;
};

// A logical address moved by n bytes on its own page while the offset stays
// on the same side of the xmem window base, so that page:offset lines keep
// their page; otherwise as addr24Add moves it.
ADDR24 dumpAddressMoved(ADDR24 address, int32_t n);
// The text of one line: the address as the mode prints it, the 16 bytes in
// hexadecimal and as characters (blank at or below 0x20 and from 0x80 up).
// `address` is physical in physical mode, else an ADDR24 bit pattern.
std::string dumpLineText(uint32_t address, const uint8_t* bytes);
// Puts a line into row `row` of the window, or with toFile writes it and a
// line feed to the file.
void formatDumpLine(uint32_t address, const uint8_t* bytes, cTextDump* window, bool toFile, std::FILE* file,
                    int row);
// Reads 128 bytes (physical mode: at `address`; logical mode: at
// gDumpLogicalAddress) and formats the 8 lines.
void showMemoryDump(uint32_t address, cTextDump* window, bool toFile, std::FILE* file);
