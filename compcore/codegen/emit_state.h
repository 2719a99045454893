// The switches and capture records that every emit cache reads: measuring
// without output, the room check's re-entry guard, the moments when no code
// may be moved, the pending opcode capture and the last instruction boundary.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

// Set while an assembly block is only measured: nothing reaches the image and
// no room check runs.
extern uint8_t gMeasureOnly;
// Set while a room check runs, so that the lines it emits check nothing.
extern uint8_t gRoomCheckActive;
// Set while a label definition patches its pending uses.
extern uint8_t gResolvingLabels;
// -1 while a branch condition is compiled (no jump to a following origin may
// be inserted then).
extern int16_t gConditionPending;
// The pending opcode capture of the label fixups: when a code cache writes a
// byte at gPendingOpcodeAddress while the slot is set, the byte is stored in
// the slot too and the slot is cleared.
extern ADDR24 gPendingOpcodeAddress;
extern uint8_t* gPendingOpcodeSlot;
// The address of the last instruction boundary (null at program start).
extern ADDR24 gLastCodeAddress;
// The finished flags of the xmem and root code caches.
extern uint8_t gXmemCodeFinished;
extern uint8_t gRootCodeFinished;

// Clears what an error or a Cancel could leave set: the switches above, the
// written-block bitmap and the shadow of written bytes. Run at every compile
// start.
void resetEmitCompileState();
