// Constant tables in xmem: "xstring" (strings and a table of their physical
// addresses) and "xdata" (packed constants, strings and 16-bit addresses),
// written straight into the image at the xmem code position, each named by
// a root constant that holds the table's physical address.
#pragma once

#include <cstdint>
#include <string>

// Where the next table goes (physical), recomputed from the xmem code
// position by every reservation.
extern uint32_t gXdataPosition;
// The xdata area's start and limit (physical), set at every compile pass.
extern uint32_t gXdataTop;
extern uint32_t gXdataLimit;

// One address inside an xdata block that a label fills in.
struct xFixInfo {
    std::string name;   // the label
    int32_t offset;     // of the 2-byte address in the block
    int32_t flags;      // fixup flags of the label use
    int32_t addend;     // added to the label's address
};

// An "xstring" or "xdata" declaration at the cursor: 1 when one was read
// (errors in it included), 0 when neither word stands there.
int compileXdataDeclaration();
// The body after "{": the physical address of the address table.
uint32_t compileXstringBody();
// The body after "{": the physical address of the block, 0 after errors.
uint32_t compileXdataBody();
// Moves gXdataPosition and the xmem code cache to where count bytes fit,
// into following origins as needed; error 433 when none can hold them.
void reserveXmemSpace(uint32_t count);
// At the start of a compile pass, with the limit ("rame" x 4096).
void initXdataArea(uint32_t limit);
// gXdataTop when the layout comes from the limits, else the xmem code
// position (physical).
uint32_t currentXdataAddress();
