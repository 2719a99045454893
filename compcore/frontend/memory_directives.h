// The file-wide declaration defaults of "#memmap" (where functions go) and
// "#class" (the storage class of plain locals), each on a small push/pop
// stack, and "#ximport", which copies a file into xmem behind a macro that
// holds its physical address.
#pragma once

#include <cstdint>

// Entries of each default stack; the top index runs from 0 (only the bottom
// entry in use) to kDefaultStackSize - 1.
constexpr int kDefaultStackSize = 20;

// The storage-class words of "#class".
constexpr uint16_t kClassAuto = 2;
constexpr uint16_t kClassStatic = 3;
constexpr uint16_t kNoClassWord = 128;

extern uint16_t gMemmapStack[kDefaultStackSize];
extern uint16_t gMemmapTop;
extern uint16_t gClassStack[kDefaultStackSize];
extern uint16_t gClassTop;

// The rest of a "#memmap" or "#class" line: "push" word, "pop", or a word
// that replaces the current default.
void parseMemmapDirective();
void parseClassDirective();
// The placement (0 root, 2 xmem, 4 anymem) and the local storage class
// (2 auto, 3 static) on top of their stacks.
uint8_t currentDefaultMemmap();
uint8_t currentDefaultClass();
// Overwrites the top of the "#class" stack (the watch window's scope).
void setCurrentDefaultClass(int8_t storageClass);
// Both stacks back to their bottom entry (every compile starts so).
void resetDefaultStackTops();
// At the start of a compile pass: anymem and auto on top, no "useix" default.
void resetDeclarationDefaults();
// "auto" 2, "static" 3, else 128, read with the matcher.
uint16_t parseStorageClassWord(uint16_t (*match)(const char*));

// "#ximport "file" NAME", the cursor behind the directive word.
void compileXimportDirective();
