// The run-time pointer check before a store through a computed address:
// the page table byte of the destination is read, and "bound_e" is called
// with the address when its bit 0 is clear.
#pragma once

// Emits the check for the address in HL (nothing on the Z180, which lacks
// the instructions it needs).
void emitPointerCheck();
