// The breakpoint table: source spans of the compiled statements tied to their
// code addresses, indexed by source position and by code address, the span
// tracker that records them from statement marks, and the ".brk" file.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/base/qn_string.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>

// One span.
struct QBrkptInfo {
    uint16_t statementLine;
    uint16_t statementColumn;
    uint16_t startLine;
    uint16_t startColumn;
    uint16_t endLine;           // last position that belongs to the span
    uint16_t endColumn;
    QnString file;
    ADDR24 address;             // code address of the statement
    QBrkptInfo* next;           // the span recorded before it
    uint32_t physical;          // physical address at recording time
    uint32_t sequence;          // recording order
};

// Keys of the two indexes: a span seen by its source key or by its address.
struct pQBrkptSrcKey {
    const QBrkptInfo* span;
};
struct pQBrkptObjKey {
    const QBrkptInfo* span;
};

// File (as a path: case-blind, comparePaths), start, end, then recording
// order: a strict order even for spans that overlap or end before they start.
struct QBrkptSrcLess {
    bool operator()(const pQBrkptSrcKey& a, const pQBrkptSrcKey& b) const;
};
// Physical address, then recording order.
struct QBrkptObjLess {
    bool operator()(const pQBrkptObjKey& a, const pQBrkptObjKey& b) const;
};

using QSrc2ObjCode = std::multimap<pQBrkptSrcKey, QBrkptInfo*, QBrkptSrcLess>;
using QObjCode2Src = std::multimap<pQBrkptObjKey, QBrkptInfo*, QBrkptObjLess>;

class QBrkptTable {
public:
    QBrkptTable() = default;
    ~QBrkptTable() { clear(); }
    QBrkptTable(const QBrkptTable&) = delete;
    QBrkptTable& operator=(const QBrkptTable&) = delete;

    // Puts a new span at the head of the list and into both indexes.
    void add(std::unique_ptr<QBrkptInfo> span);
    void clear();

    const QBrkptInfo* newest() const { return head_; }
    const QSrc2ObjCode& bySource() const { return bySource_; }
    const QObjCode2Src& byAddress() const { return byAddress_; }

private:
    QBrkptInfo* head_ = nullptr;
    uint32_t nextSequence_ = 0;
    QSrc2ObjCode bySource_;
    QObjCode2Src byAddress_;
};

extern QBrkptTable gBrkptTable;

// Deletes every span; pending marks 0; the current file (empty) is created the
// first time.
void clearBreakpointTable();
// Frees every span and the tracker's file handle (program end, before the
// string table goes): no span is recorded until the next clear.
void releaseBreakpointTable();
// A new source starts: current file, mark and region mark set; nothing recorded.
void beginSourceSpans(const QnString& file, uint16_t line, uint16_t column, ADDR24 address);
// A statement starts here: records the span of the previous mark (same file
// only) and moves the mark; the recorded span or null.
const QBrkptInfo* markStatementSpan(const QnString& file, uint16_t line, uint16_t column,
                                    ADDR24 address);
// A source ends: records the span of the last mark when marks are pending.
void closeStatementSpan(uint16_t line, uint16_t column, ADDR24 address);
// Writes the breakpoint file's contents.
void dumpBreakpointTable(FILE* file);
// 1 with the statement position and file of the first span recorded at the
// same physical address; 0 when none. The table keeps whole columns; a
// statement starting past column 255, which a byte cannot name, is reported
// at its line's start (column 1).
int lookupSourceByAddress(ADDR24 address, uint16_t& line, uint8_t& column, QnString& file);
// The address of the first span of the file (in source order) that contains
// the position; the null address when none. The file is found by whatever
// name reaches it (sameFile).
ADDR24 lookupAddressBySource(const QnString& file, uint16_t line, uint16_t column);
