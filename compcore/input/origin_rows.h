// The preprocessor's rows for origin directives: which emit cache each of
// "#rcodorg" ... "#wvarorg" flushes and hands to the origin parser, "#corg",
// the BIOS end recorded at "CompileProgram" and the switch between the debug
// and nodebug xmem caches.
#pragma once

#include "compcore/base/addr24.h"

enum class OriginDirectiveKind { RootCode, XmemCode, WatchCode, RootConstants, RootVariables, WatchVariables };

// The compile's root-variables address: where the root variables cache stood
// after the last "#rvarorg".
extern ADDR24 gRootVariablesAddress;

// An origin directive of the maker's CPU, the cursor after the keyword.
void runOriginDirective(OriginDirectiveKind kind);
// "#corg": makes the code cache that covers the address current there.
void applyCodeOrigin();
// "#dorg": rebases the root variables cache at the address that follows
// (an offset in the root, or a segment and an offset).
void applyDataOrigin();
// "CompileProgram" without errors: the BIOS ends at the highest code address,
// and the program's start-up area follows the BIOS root code.
void recordBiosEnd();
// Makes the debug (on) or nodebug xmem cache the xmem code cache when the
// xmem cache's directive separates them and that cache exists.
void switchXmemDebugCache(bool on);
