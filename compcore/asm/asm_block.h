// The inline-assembly block driver: "#asm" blocks, "asm" statements and
// generated lines, with the measuring pass that keeps an xmem block inside
// one origin region.
#pragma once

#include <cstdint>

void compileAsmBlock(uint8_t debug, uint8_t singleLine, uint8_t toConstants);
