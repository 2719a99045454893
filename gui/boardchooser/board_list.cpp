// Reading the chooser's board list.
#include "gui/boardchooser/board_list.h"

#include "compcore/project/board_text.h"

#include <cstring>
#include <fstream>

// Turns the text list into board records: readBoardListFile opens the file and passes the stream
// to readBoardList, which keeps a line only when the part before its first '|' parses and gives a
// nonzero board id.
std::vector<TargetlessBoard> readBoardList(std::istream& text)
{
    std::vector<TargetlessBoard> boards;
    std::string line;
    while (std::getline(text, line)) {
        // The file is opened in binary mode, so the carriage return of a CRLF line end is still
        // there.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        const size_t bar = line.find('|');
        if (bar == std::string::npos)
            continue;
        TargetlessBoard board{};
        if (!parseBoardText(line.substr(0, bar).c_str(), board) || board.boardId == 0)
            continue;
        const std::string description = line.substr(bar + 1);
        // Copies one byte less than the array holds, leaving room for the terminator.
        std::strncpy(board.description, description.c_str(), sizeof board.description - 1);
        boards.push_back(board);
    }
    return boards;
}

std::vector<TargetlessBoard> readBoardListFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    return readBoardList(file);
}
