// The names of a compile's files (see output_names.h).
#include "compcore/base/output_names.h"

#include <windows.h>

#include <iterator>

namespace {

struct OutputName {
    CompileOutput kind;
    const char* extension;   // as the file is created
    bool image;              // part of the program's image
};

// The spellings earlier releases created the files with, which scripts
// beside the IDE look for on case-sensitive disks.
constexpr OutputName kOutputNames[] = {
    {CompileOutput::Breakpoints, "brk", false},
    {CompileOutput::ImageLog, "rom", true},
    {CompileOutput::DownloadImage, "BDL", true},
    {CompileOutput::DownloadHex, "HDL", true},
    {CompileOutput::Bin, "bin", true},
    {CompileOutput::Hex, "HEX", true},
    {CompileOutput::Map, "map", false},
};

// Answers path.size() when there is no extension, so outputStem can erase from the result without
// a special case. A dot before the last separator belongs to a folder: in "a.b\main" the dot at 1
// lies before the separator at 3, so the answer is 8.
size_t extensionStart(const std::string& path)
{
    const size_t name = path.find_last_of("\\/:");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (name != std::string::npos && dot < name))
        return path.size();
    return dot;
}

// Case does not matter, so "main.HEX" and "main.hex" find the same row; null when the path has no
// extension or one that no row holds.
const OutputName* nameOfPath(const std::string& path)
{
    const size_t dot = extensionStart(path);
    if (dot == path.size())
        return nullptr;
    for (const OutputName& name : kOutputNames)
        if (lstrcmpiA(path.c_str() + dot + 1, name.extension) == 0)
            return &name;
    return nullptr;
}

} // namespace

const char* outputExtension(CompileOutput kind)
{
    for (const OutputName& name : kOutputNames)
        if (name.kind == kind)
            return name.extension;
    // Reached only for a kind that has no row in the table.
    return "";
}

// A null source counts as an empty path and gives an empty stem.
std::string outputStem(const char* sourcePath)
{
    std::string path = sourcePath ? sourcePath : "";
    path.erase(extensionStart(path));
    return path;
}

std::string outputPath(const char* sourcePath, CompileOutput kind)
{
    return outputStem(sourcePath) + "." + outputExtension(kind);
}

// The number follows the stem directly: "main.c" with piece 1 and Bin gives "main1.bin".
std::string outputPiecePath(const char* sourcePath, int piece, CompileOutput kind)
{
    return outputStem(sourcePath) + std::to_string(piece) + "." + outputExtension(kind);
}

bool hasOutputExtension(const char* path)
{
    return nameOfPath(path ? path : "") != nullptr;
}

bool isImageOutput(const std::string& path)
{
    const OutputName* name = nameOfPath(path);
    return name && name->image;
}
