/*
 * Keeps the unread tail of the logical line with its share of the maps, and later rebuilds it in
 * the shared buffers as a line of its own. The tail then begins at offset 0, so its map entries
 * are moved to index 0 too.
 */
#include "compcore/input/saved_line_rest.h"

#include "compcore/input/logical_lines.h"
#include "compcore/input/source_cursor.h"

SavedLineRest::SavedLineRest()
    : text_(gSourceCursor ? gSourceCursor : ""), withMaps_(gLineMap && gColumnMap && gLineMapBase)
{
    if (!withMaps_)
        return;
    const size_t index = static_cast<size_t>(gSourceCursor - gLineMapBase);
    // One entry more than the text, for the terminating zero: the rest "ab" saves 3 positions.
    // Entries beyond a map's capacity stay 0.
    const size_t count = text_.size() + 1;
    lines_.assign(count, 0);
    columns_.assign(count, 0);
    for (size_t i = 0; i < count && index + i < gLineMap->capacity && index + i < gColumnMap->capacity; ++i) {
        lines_[i] = gLineMap->data[index + i];
        columns_[i] = gColumnMap->data[index + i];
    }
}

void SavedLineRest::restore() const
{
    gLineBuffer->clear();
    gLineBuffer->appendElements(text_.c_str(), static_cast<uint32_t>(text_.size()));
    gLineBuffer->position = 0;
    setLineStart(gLineBuffer->data);
    if (!withMaps_) {
        gLineMap = nullptr;
        gColumnMap = nullptr;
        return;
    }
    gRawLineMap->clear();
    gRawLineMap->appendElements(lines_.data(), static_cast<uint32_t>(lines_.size()));
    gRawLineMap->position = 0;
    gRawColumnMap->clear();
    gRawColumnMap->appendElements(columns_.data(), static_cast<uint32_t>(columns_.size()));
    gRawColumnMap->position = 0;
    gLineMap = gRawLineMap;
    gColumnMap = gRawColumnMap;
}
