// cBufFile: the text of one source file as the editor holds it, loaded line by
// line, saved with CR LF, written to the compiler's stream, and shared between
// editor windows through the list of open buffers.
#pragma once

#include "compcore/base/file_identity.h"
#include "gui/textstore/source_watches.h"
#include "gui/textstore/vrxline.h"

#include <windows.h>

#include <ostream>

class cBufFile : public cBufLine {
public:
    // Untitled: named gUntitledName with one empty line. Otherwise loads the
    // named file; a missing file gives one empty line and is not created.
    // Throws xFileOpen 5023 when the file exists but cannot be read, when it
    // is missing and cannot be created, or when reading it fails.
    cBufFile(const char* fileName, bool untitled);
    // A separate buffer with the other's name, lines and watch lists.
    explicit cBufFile(cBufFile& other);
    ~cBufFile() override;

    const char* fileName() const { return name; }
    bool isUntitled() const { return untitled; }
    // Writes every line, CR LF between lines, through a temporary file in the
    // target's folder that then replaces the target; the target is untouched
    // on any failure. With adopt, the buffer takes the name and becomes clean.
    // The file gets the name as given. Refuses, with box 5024, while the store
    // cannot vouch for every line; asks first (5025, default No) before a
    // buffer whose load dropped text is saved over its own file, and (5185,
    // default No) before it is saved over its own file changed on disk since
    // it was read or saved.
    bool saveTo(const char* target, bool adopt);
    // Whether the last failed saveTo has already told the user why (a box, or
    // the question answered No); the caller then shows no box of its own.
    bool saveFailureShown() const { return saveFailureShown_; }
    // Whether loading dropped text of the file (more than 10,000 lines, text
    // behind a CR or a zero byte): a save over the file would shorten it.
    bool loadDroppedText() const { return loadDroppedText_; }
    // How the file on disk stands against the text as it was last read or
    // saved (or, after acceptDiskState, last seen).
    enum class DiskChange { none, changed, removed };
    DiskChange diskChange() const;
    // The file as it was read or saved.
    const FileState& diskState() const { return diskState_; }
    // The user keeps this text over the file as it now is: that state counts
    // as seen, and the text as differing from the file (modified).
    void acceptDiskState();
    // Reads the file again in place of the text, which becomes clean with no
    // undo. False, the text untouched, when the file cannot be opened; a
    // read that fails part way keeps the lines read and marks the text as
    // not the file's.
    bool reload();
    // Writes each line followed by "\n"; returns the line count, or -1 after
    // box 5024 when a line cannot be read (the stream then holds the lines
    // before it).
    int writeLinesTo(std::ostream& out);
    // The open, titled buffer of the file the name reaches, by whatever
    // name (sameFile); null when none.
    static cBufFile* findOpenBuffer(const char* fileName);

    cBufFile* nextBuffer() const { return next; }
    SourceWatchLists& sourceWatchLists() { return watchLists; }

protected:
    char name[MAX_PATH] = {};
    bool untitled = false;
    cBufFile* next = nullptr;
    cBufFile* prev = nullptr;
    SourceWatchLists watchLists;

private:
    enum class WriteResult { written, unreadable, failed };

    void loadFile();
    bool refuseOverwritingChange(const char* target);
    void linkFront();
    WriteResult writeLinesToFile(const char* path);
    bool spaceNeeded(double& needed);
    bool namesOwnFile(const char* target) const;
    bool refuseUnsureText();

    FileState diskState_;
    bool loadDroppedText_ = false;
    // The file ends in a line break after its 10,000th line: the empty line
    // that follows it has no room in the buffer, so the save writes the
    // break after the last line.
    bool finalBreakBeyondLimit_ = false;
    bool saveFailureShown_ = false;
};

// The front of the list of open buffers.
extern cBufFile* gOpenBuffers;
// The name of new untitled buffers ("Untitled" until the main window sets it).
extern char gUntitledName[MAX_PATH];
void setUntitledName(const char* text);
