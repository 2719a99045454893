// Plain switches and state words of the front end and the IDE shell that the
// reading head reads or that its directives set. Each is declared once here.
#pragma once

#include <cstdint>

// Diagnostics at the cursor list nothing while this is 0 (the silent first
// pass of a statement compiled twice).
extern uint8_t gDiagnosticsEnabled;
// Warning classes shown (set from the warning level by the compile pass).
extern uint16_t gShowSeriousWarnings;
extern uint16_t gShowTrivialWarnings;
// Set by every error reported at the cursor.
extern uint8_t gErrorSeen;
// While set, bracket matching ignores everything (text read a second time).
extern uint8_t gSuspendBracketCheck;
// Output flags of the compile (0x31 in every compile the IDE runs).
extern uint8_t gCompileOutputFlags;

// The default attributes of functions (three bytes): first byte 0x08
// run-time pointer checks, 0x10 step, 0x20 debug; second byte 0x08 useix.
extern uint8_t gDefaultFunctionFlags[3];
// The attributes of the declaration being read, and of the current function.
extern uint8_t gDeclaredFunctionFlags[3];
extern uint8_t gFunctionFlags[3];
// First byte: 0x40 the declaration had a type, 0x80 its first declarator.
constexpr uint8_t kFunctionTypedBit = 0x40;
constexpr uint8_t kFunctionFirstTimeBit = 0x80;
// Second byte: 0x20 a top-level assembly block's mark.
constexpr uint8_t kFunctionAsmBlockBit = 0x20;
// Third byte: 0x10 a single-user cofunction.
constexpr uint8_t kFunctionSingleUserBit = 0x10;
// The cofunction instance count: bits 6-11 of the word over bytes 1 and 2.
constexpr uint16_t kFunctionInstanceMask = 0x0FC0;
// Set while a "#precompile" list is compiled.
extern uint8_t gPrecompileMode;
constexpr uint8_t kFunctionStepBit = 0x10;
constexpr uint8_t kFunctionDebugBit = 0x20;
constexpr uint8_t kFunctionPointerCheckBit = 0x08;
constexpr uint8_t kFunctionIndexCheckBit = 0x04;
constexpr uint8_t kFunctionUseIxBit = 0x08;
// First byte of the current function's attributes: 0x01 an xmem function,
// 0x02 the third compile option.
constexpr uint8_t kFunctionXmemBit = 0x01;
constexpr uint8_t kFunctionThirdOptionBit = 0x02;
// Second byte: bits 0-2 the interrupt kind (1 reti, 2 ret, 3 retn).
constexpr uint8_t kFunctionInterruptMask = 0x07;
// Second byte of the current function's attributes: 0x10 optimise for size.
constexpr uint8_t kFunctionSizeOptBit = 0x10;
// The word over the second and third byte: any of these bits means an
// indirect frame (the frame base is the word at (ix+0)).
constexpr uint16_t kFunctionIndirectFrameMask = 0x0FC0;

// The front end's default no-IX word (1 after "#nouseix", 0 after "#useix").
extern uint16_t gDefaultNoUseIx;
// The front end's function counter (set by "#functnum").
extern uint16_t gFunctionCounter;
// The compile pass's origin flag (1 when the pass starts, cleared by "#corg").
extern uint16_t gPassOriginFlag;

// The target's BIOS must be compiled and loaded again.
extern uint8_t gBiosStale;
void setBiosStale(uint8_t stale);

// State kept by the IDE shell.
extern uint8_t gCompileWithBios;   // the compile compiles the BIOS first
extern uint8_t gCompileToFile;     // the image goes to files, not to a target
extern uint8_t gIncludeBiosInImage;   // the image holds the BIOS (1 at start)
// The source file handed to the compile (a 260-byte path; empty when none).
constexpr int kCompileFileNameSize = 260;
extern char gCompileFileName[kCompileFileNameSize];
extern uint8_t gBiosLoadFailed;    // loading the BIOS to the target failed
extern uint8_t gBiosLoaded;        // the target holds the BIOS just compiled
void setBiosLoaded(uint8_t loaded);
// gBiosLoaded: with gCompileWithBios set and this clear, the compiler is in
// the BIOS part of a compile.
bool isBiosLoaded();
// The compile to a file is for the board attached to the link.
extern uint8_t gDiscoverBoard;
