// The line sources of the line supplier: the program, one module part of a
// library (header or body), all headers of one library, and the bodies of
// the modules the program needs, pulled one after another.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/base/ta_list.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class QLibEntry;
class QLibMaster;
class QModEntry;

// The current code cache's address, where every span opened or closed by a
// source starts or ends; the null address without a current code cache.
ADDR24 currentCodeAddress();

// A library stream a module part put down: kept for the next part of the
// same library while a compile holds the library streams, closed otherwise.
void putDownLibraryStream(FILE* stream);

struct StreamCloser {
    void operator()(FILE* file) const { putDownLibraryStream(file); }
};

// For its lifetime (a compile) the library streams that module parts put
// down stay open, and a part of the same library opened later reads through
// one of them at its own offset: a compile reads parts of each library many
// times, and every open is a round of file system requests under Wine. The
// streams close when the outermost holder ends, so no library stays open
// (and locked against a rebuild) between compiles.
class LibraryStreamsHeld {
public:
    LibraryStreamsHeld();
    ~LibraryStreamsHeld();
    LibraryStreamsHeld(const LibraryStreamsHeld&) = delete;
    LibraryStreamsHeld& operator=(const LibraryStreamsHeld&) = delete;
};

class InThread {
public:
    InThread() = default;
    // Releases the file; the compile's spans and blocks are closed explicitly.
    virtual ~InThread() = default;
    InThread(const InThread&) = delete;
    InThread& operator=(const InThread&) = delete;

    // Positions at the first line.
    virtual void restart() = 0;
    // Another line can be read.
    virtual bool hasMore() = 0;
    // Reads the next line into the buffer (at most length - 1 characters);
    // nonzero when a line was delivered.
    virtual int getLine(char* buffer, int length) = 0;

    // gInputColumn and gInputLine into the source, and back.
    void savePosition();
    void applyPosition();
    // Closes the file, reports the open blocks and closes the statement span.
    void close();
    // Frees the file alone (program end).
    void releaseStream() { stream_.reset(); }
    // The open file (null when none), for a reader that must return to a
    // position it read from.
    FILE* file() const { return stream_.get(); }

    uint16_t column = 0;   // column of the next line
    uint16_t line = 0;     // number of the next line

protected:
    std::unique_ptr<FILE, StreamCloser> stream_;
};

// The program: the program stream, or the debug editor in a watch compile.
class ProgThread : public InThread {
public:
    void restart() override;
    bool hasMore() override;
    int getLine(char* buffer, int length) override;

private:
    bool saidLoneCarriageReturn_ = false;   // said once per reading of the file
    bool saidLineLimit_ = false;
};

// One part (header or body) of one module.
class ModThread : public virtual InThread {
public:
    void restart() override;
    bool hasMore() override;
    int getLine(char* buffer, int length) override;

    virtual uint32_t startOffset() = 0;
    virtual uint32_t endOffset() = 0;
    virtual uint16_t startLine() = 0;

    // Closes, binds the module (or none) and restarts.
    void open(QModEntry* module);
    QModEntry* module() const { return module_; }

protected:
    // A header source gives each line its number as it is read (the number
    // is taken after the read); a body source counts a line once it is read
    // to its end (the number is taken before the read). Either way every
    // piece of a longer line carries that line's number.
    virtual bool numbersOnRead() const = 0;

private:
    QModEntry* module_ = nullptr;
    bool atLineStart_ = true;
};

class ModHdrThread : public virtual ModThread {
public:
    uint32_t startOffset() override;
    uint32_t endOffset() override;
    uint16_t startLine() override;

protected:
    bool numbersOnRead() const override { return true; }
};

class ModBodyThread : public virtual ModThread {
public:
    uint32_t startOffset() override;
    uint32_t endOffset() override;
    uint16_t startLine() override;

protected:
    bool numbersOnRead() const override { return false; }
};

// Walks the modules of one library.
class OneLbThread : public virtual ModThread {
public:
    void restart() override;
    bool hasMore() override;
    int getLine(char* buffer, int length) override;

    void setLibrary(QLibEntry* library);

private:
    QLibEntry* library_ = nullptr;
    Ta1L<QModEntry>::Node* current_ = nullptr;
};

// The headers of every module of one library ("#use").
class OneLbHdrThread : public OneLbThread, public ModHdrThread {
};

// The bodies of the modules that define pending names.
class LbRegLnkThread : public ModBodyThread {
public:
    void restart() override;
    bool hasMore() override;
    int getLine(char* buffer, int length) override;

    void setMaster(QLibMaster* master) { master_ = master; }
    QLibMaster* master() const { return master_; }

private:
    QLibMaster* master_ = nullptr;
};

// The next module whose body must be compiled, or null.
QModEntry* nextNeededModule(LbRegLnkThread* source);
