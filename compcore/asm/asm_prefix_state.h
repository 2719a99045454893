// The prefix bookkeeping of the line being assembled: how deeply ALTD and
// IOI/IOE prefixes nest, and what the instruction under them permitted.
#pragma once

#include <cstdint>

// Nesting of ALTD (0x76) and IOI/IOE (0xD3/0xDB) prefixes around the
// instruction being encoded.
extern int gAltdDepth;
extern int gIoPrefixDepth;

// Set by the operand parsers: an operand register allowed ALTD, or an operand
// accessed memory (so an I/O prefix may apply).
extern bool gAltdPermitted;
extern bool gIoPrefixPermitted;
// Off for data lines, whose bytes are never prefixes.
extern bool gPrefixChecking;

// The state at the start of a line (outermost instruction).
void resetLinePrefixPermissions();
