// The preprocessor's static buffers and pools, built once at program start
// and freed at exit.
#pragma once

#include "compcore/input/expandable_buffer.h"

constexpr int16_t kCharBufferPoolCapacity = 48;
constexpr int16_t kMapBufferPoolCapacity = 16;

extern ReuseExpandableBuffers<char>* gCharBufferPool;
extern ReuseExpandableBuffers<uint16_t>* gMapBufferPool;

// Builds gLineBuffer, the raw maps, the pools and the expander's buffers
// (nothing when built).
void initPreprocessorStatics();
// Frees them; the cursor is put back on the current-line area.
void releasePreprocessorStatics();
