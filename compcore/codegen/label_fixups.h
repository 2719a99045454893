// The one-pass label fixups: uses of labels not yet defined, patched when the
// label is defined, in a local and a global scope; the pending global names
// the library linker reads.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <string>

// The source position of an "lcall page, label".
struct LcallFixup {
    int16_t sourceLine = 0;
    std::string fileName;
    uint8_t marker = 1;
    int32_t page = 0;
};

struct LabelReference {
    ADDR24 address;   // valid when defined
    bool defined;
};

// Records a use of a label; answers its address when already defined.
LabelReference referenceLabel(const char* name, ADDR24 patchAddress, uint32_t flags, uint16_t addend,
                              uint8_t opcode, const LcallFixup* lcall);
void defineLabel(const char* name, ADDR24 address, uint32_t flags);
void defineAndDropLabel(const char* name, ADDR24 address, uint32_t flags);
// Ends scopes: 1 local, 2 global, 3 both, 7 both without any report.
void reportUndefinedLabels(int scopes);
void pruneGlobalFixupList();
void initFixupTables();
void freeFixupTables();
bool isInRootConstantsRegion(ADDR24 address);

extern uint8_t gFixupsEnabled;
