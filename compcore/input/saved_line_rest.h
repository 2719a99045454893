// The rest of the logical line at the cursor kept by value, with its source
// positions, so that a statement or block can read further lines (which may
// move the shared line buffers) and come back to it afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SavedLineRest {
public:
    // Copies the text from the cursor to the end of the line and its maps.
    SavedLineRest();
    // The text becomes the current logical line, the cursor at its start.
    void restore() const;

private:
    std::string text_;
    bool withMaps_;
    std::vector<uint16_t> lines_;
    std::vector<uint16_t> columns_;
};
