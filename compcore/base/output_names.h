// The names of the files a compile writes beside its source: the source's
// path with the file name's extension replaced by the kind's own. Every unit
// that writes, reads back or refuses one of them takes the name from here.
#pragma once

#include <string>

enum class CompileOutput {
    Breakpoints,    // the breakpoint table of the compile
    ImageLog,       // the log of the bytes the compile placed
    DownloadImage,  // the image sent to the target
    DownloadHex,    // that image as Intel HEX
    Bin,            // the binary image of a compile to a file (and its pieces)
    Hex,            // that image as Intel HEX (and its pieces')
    Map,            // the map of functions and variables
};

// The kind's extension, without its dot.
const char* outputExtension(CompileOutput kind);
// The path without the extension of its file name: a dot in a folder's name
// starts no extension.
std::string outputStem(const char* sourcePath);
// The file of the kind beside the source.
std::string outputPath(const char* sourcePath, CompileOutput kind);
// The piece (0, 1, ...) of a split image of the kind (Bin or Hex).
std::string outputPiecePath(const char* sourcePath, int piece, CompileOutput kind);
// Whether the file name's extension is one of these kinds' (in any case):
// a compile of such a file would write over it.
bool hasOutputExtension(const char* path);
// Whether the file, named by one of these kinds' extensions, is part of a
// program's image, whole or in pieces: what a compile that fails must not
// leave in place of the earlier image.
bool isImageOutput(const std::string& path);
