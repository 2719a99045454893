// The files a compile writes: each is written under a temporary name in its
// own folder and renamed over its real name once whole, so that another
// compile working in the same folder at the same time (two IDE windows on one
// installation, a build script sharing the library folder) finds the earlier
// whole file or the new whole one, never a part of either, and a compile
// reads back only what it wrote itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Opens the file of `path` for writing (an fopen "w" mode) under a temporary
// name beside it. Null, as fopen gives it, when the file is read-only or its
// folder takes no new file. Closed with closeOutput, the file takes its name
// at once, or, while an OutputBatch lives, when the batch ends.
FILE* openOutput(const std::string& path, const char* mode);
// fopen for a compile's files: a "w" mode through openOutput, any other
// reads what this compile wrote (outputReadPath).
FILE* openCompileFile(const std::string& path, const char* mode);
// Closes a stream; one of openOutput has its file renamed into place (or
// left to the living batch). False when the stream did not close cleanly or
// its file could not be put in place.
bool closeOutput(FILE* stream);
// Where the compile reads `path`: its own temporary file while that waits for
// its name, else the path itself.
std::string outputReadPath(const std::string& path);
// Writes the bytes as the whole file of `path` (a temporary file renamed into
// place); false, with the earlier file unchanged, when that cannot be done.
bool replaceFile(const std::string& path, const void* bytes, size_t count);
// The whole file's bytes; false when it cannot be read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

// While a batch lives, the files closed with closeOutput keep their
// temporary names and are read there; they take their names when the batch
// commits or ends. Batches nest: only the outermost one renames.
class OutputBatch {
public:
    OutputBatch();
    ~OutputBatch();
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;

    // Renames the waiting files into place; answers the paths whose earlier
    // file could not be replaced (another program holds it open).
    std::vector<std::string> commit();
    // Throws away the files written so far whose real names `picks` chooses:
    // the earlier files of those names stay as they were. One still open is
    // thrown away when it is closed.
    void drop(bool (*picks)(const std::string& path));
};
