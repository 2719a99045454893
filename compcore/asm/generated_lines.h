// The code generator's road to target bytes: one formatted line of assembly
// text assembled at once at the current code address.
#pragma once

// Formats the line (at most 1023 characters, else fatal 666) and assembles it
// as a single line; a line cannot emit another one (fatal 667). Answers what
// the room check on the xmem code cache answers afterwards.
int emitAsmLine(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// Compile start: no generated line is being assembled.
void resetGeneratedLineState();

// A seam for the tests of emitAsmLine's callers: when set, each formatted
// line goes to it; when it answers true the line counts as assembled and
// nothing else happens.
using GeneratedLineHook = bool (*)(const char* line);
extern GeneratedLineHook gGeneratedLineHook;
