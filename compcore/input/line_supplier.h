// The line supplier: every physical line the preprocessor reads, from the
// prologue, the program, the headers of "#use"d libraries and the bodies of
// the library modules the program needs, with its file and line number.
#pragma once

#include "compcore/input/line_sources.h"

#include <cstdint>

class TQnEncrypt;

// Sources of the next line (gInputState).
enum : uint16_t {
    kInputProgram = 0,
    kInputLineArray = 1,
    kInputPrologue = 2,
    kInputBodies = 3,
    kInputInterleavedBodies = 4,
    kInputHeaders = 5,
};

// A physical line is read whole: the buffer holds the longest line whose
// logical line, with its two maps of 16-bit positions, still fits the
// preprocessor's buffers (kExpandableBufferMaxBytes each); a longer line is
// refused with a message, never split.
constexpr int kSupplierLineSize = 32001;
constexpr int kLineArraySize = 16;
constexpr int kInputFileNameSize = 259;

extern uint16_t gInputState;
extern uint16_t gInputLine;
extern uint8_t gInputColumn;
extern uint16_t gPrologueCountdown;
extern uint16_t gProgressLines;
extern uint16_t gProgressCountdown;
extern char gInputFileName[kInputFileNameSize + 1];
extern int16_t gInputIsProgram;
extern char gSupplierLine[kSupplierLineSize];
extern const char* gLineArray[kLineArraySize];
extern uint32_t gProgramLinePos;
extern ProgThread* gProgramThread;
extern LbRegLnkThread* gBodyThread;
extern uint32_t gSuppliedLineCount;
// Counts the ends of the program file: a comment open when it changes ended
// with the program (what follows is another file).
extern uint32_t gProgramEndCount;
extern uint8_t gSavedFunctionFlags[3];
extern TQnEncrypt* gModuleReader;
extern char gModuleReaderPath[260];
// Names added to the pending global-reference list since the last switch
// between program and library bodies; above 64 the program interleaves.
extern uint16_t gPendingReferenceCount;
constexpr uint16_t kInterleaveThreshold = 64;

// The input state one "#use" saved.
struct _glineStkItem {
    int32_t state;
    uint32_t line;
    uint32_t column;
    OneLbHdrThread source;
    char fileName[kInputFileNameSize + 1];
    int16_t programFlag;
    _glineStkItem* next;
};
extern _glineStkItem* gUseStackTop;

// The next physical line, or null at the end of input. The end of the
// program is an end of input of its own: nothing follows it until
// continueAfterProgramEnd.
const char* nextSourceLine();
// When the end of input is the program's end, goes on to the bodies of the
// library modules the program needs: clears gEndOfInput and answers true.
// The front end calls it between two top-level items.
bool continueAfterProgramEnd();
// True while the program has ended and the library bodies wait.
bool programEndHeld();
void resetSourceInput(int line, int column);
void endSourceInput();
void useLibrary(const char* name);
void popUseSource();
void popAllUseSources();
void useLineArray();
void interleaveLibraryCode(bool force);
void setCurrentInputFile(const char* name, int16_t isProgram);
// The fixup layer calls this for every name it adds to its pending list.
void notePendingGlobalName();
// The compile set-up: the pending-name count starts again at 0.
void clearPendingLibraryNames();
// Program end: closes both sources and frees the module reader.
void releaseSourceInput();

// The line of the source file the cursor stands in, where a name defined now
// is defined; 0 for the compiler's own definitions (its prologue).
int32_t definitionSourceLine();
