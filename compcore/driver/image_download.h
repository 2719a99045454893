// The transfer of a compile's download image: the written 128-byte blocks go
// to the board over the link (serial or TCP, flash staging, the BIOS started
// between BIOS and program), or into the ".bin" and ".HEX" of a compile to
// file.
#pragma once

#include <cstdint>
#include <cstdio>

// The open download image ("<source>.BDL") while a transfer runs.
extern FILE* gImageFile;

// The transfer offset of staged flash writes.
constexpr uint32_t kFlashStagingOffset = 0x80000;

// Transfers the image whose first 1 KB block is firstBlockKb; true when it
// wrote the ".bin". Link errors throw xTCErr, Cancel throws xUserCancel.
bool transferImage(const char* sourcePath, uint32_t firstBlockKb);
// Says that the image files were written, once they stand under their own
// names (inPlace); a compile whose files were not put in place says nothing.
void announceWrittenFiles(bool inPlace);
