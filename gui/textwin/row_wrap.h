// A long text broken into rows of a window's width, so that all of it is
// read without scrolling across.
#pragma once

#include <string>
#include <vector>

// The rows that show the text in `columns` columns: each break goes after the
// last blank that lets the row fit, a word longer than a row is cut, and the
// rows after the first start with `indent` blanks so that they read as the
// same text. Blanks at a break are dropped. `columns` below indent + 1 is
// taken as indent + 1; an empty text gives one empty row.
std::vector<std::string> wrapRow(const std::string& text, int columns, int indent);
