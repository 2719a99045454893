// Test support for project files: INI lines in file order.
#include "tests/compcore/project/ini_lines.h"

#include <sstream>

std::vector<std::string> iniLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(fileBytes(path));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}
