// The board list of the targetless compile's chooser: one board a line, in
// the project's board text form followed by '|' and the description
// ("0x0A01:2000r0:18.432:128:256|Reference board"); lines that are empty or
// start with ';' are comments.
#pragma once

#include "compcore/project/option_records.h"

#include <istream>
#include <string>
#include <vector>

// The boards of the text in order; a line that does not parse is left out.
std::vector<TargetlessBoard> readBoardList(std::istream& text);
// The boards of the file (none when it cannot be read).
std::vector<TargetlessBoard> readBoardListFile(const std::string& path);
