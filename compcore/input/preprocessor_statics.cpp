/*
 * Builds the heap buffers, maps and pools that line reading shares, and frees them again. Each
 * pointer doubles as its own built flag: a null one gets an object, a set one is left alone, and
 * release nulls it so that a later build starts afresh.
 */
#include "compcore/input/preprocessor_statics.h"

#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/source_cursor.h"

ReuseExpandableBuffers<char>* gCharBufferPool = nullptr;
ReuseExpandableBuffers<uint16_t>* gMapBufferPool = nullptr;

void initPreprocessorStatics()
{
    if (!gCharBufferPool)
        gCharBufferPool = new ReuseExpandableBuffers<char>(kCharBufferPoolCapacity);
    if (!gMapBufferPool)
        gMapBufferPool = new ReuseExpandableBuffers<uint16_t>(kMapBufferPoolCapacity);
    if (!gLineBuffer)
        gLineBuffer = new ExpandableBuffer<char>;
    if (!gRawLineMap)
        gRawLineMap = new ExpandableBuffer<uint16_t>;
    if (!gRawColumnMap)
        gRawColumnMap = new ExpandableBuffer<uint16_t>;
    initMacroExpansionStatics();
}

void releasePreprocessorStatics()
{
    // Nothing may point into the buffers once they are gone.
    gCurrentLineArea[0] = 0;
    setLineStart(gCurrentLineArea);
    // The current maps can be the very objects deleted below (SavedLineRest::restore points them
    // at the raw maps), so they are dropped first.
    gLineMap = nullptr;
    gColumnMap = nullptr;
    releaseMacroExpansionStatics();
    delete gLineBuffer;
    gLineBuffer = nullptr;
    delete gRawLineMap;
    gRawLineMap = nullptr;
    delete gRawColumnMap;
    gRawColumnMap = nullptr;
    delete gCharBufferPool;
    gCharBufferPool = nullptr;
    delete gMapBufferPool;
    gMapBufferPool = nullptr;
}
