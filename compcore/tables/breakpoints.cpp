// The breakpoint table, its span tracker and the breakpoint file.
#include "compcore/tables/breakpoints.h"

#include "compcore/base/file_identity.h"
#include "compcore/base/path_completion.h"
#include "compcore/base/stream_print.h"

#include <windows.h>

#include <tuple>

QBrkptTable gBrkptTable;

namespace {

// The last column a byte names.
constexpr uint16_t kLastByteColumn = 0xFF;

// The span tracker beside the table.
struct SpanTracker {
    std::unique_ptr<QnString> currentFile;   // spans are recorded only while it exists
    uint16_t markLine = 0;
    uint16_t markColumn = 0;
    uint16_t previousMarkLine = 0;
    ADDR24 rootMark = gNullAddress;
    ADDR24 xmemMark = gNullAddress;
    ADDR24 lastMarkAddress = gNullAddress;
    uint16_t pendingMarks = 0;

    ADDR24& regionMark(ADDR24 address)
    {
        return addr24InXmemWindow(address) ? xmemMark : rootMark;
    }
    void setMark(uint16_t line, uint16_t column)
    {
        markLine = line;
        markColumn = column;
    }
};
SpanTracker gTracker;

std::tuple<uint16_t, uint16_t, uint16_t, uint16_t, uint32_t> positionKey(const QBrkptInfo& s)
{
    return {s.startLine, s.startColumn, s.endLine, s.endColumn, s.sequence};
}

// Records the span of the current mark up to the given end.
const QBrkptInfo* recordSpan(const QnString& file, uint16_t endLine, uint16_t endColumn,
                             ADDR24 address)
{
    auto span = std::make_unique<QBrkptInfo>();
    span->statementLine = gTracker.markLine;
    span->statementColumn = gTracker.markColumn;
    span->startLine = gTracker.markLine;
    span->startColumn = gTracker.markLine == gTracker.previousMarkLine ? gTracker.markColumn : 1;
    span->endLine = endLine;
    span->endColumn = endColumn;
    span->file = file;
    span->address = address;
    const QBrkptInfo* recorded = span.get();
    gBrkptTable.add(std::move(span));
    return recorded;
}

}  // namespace

bool QBrkptSrcLess::operator()(const pQBrkptSrcKey& a, const pQBrkptSrcKey& b) const
{
    // One file under two spellings (the editor's name, the compiler's
    // upper-case library path) is one file.
    const int files = a.span->file == b.span->file ? 0 : comparePaths(a.span->file.text(), b.span->file.text());
    if (files != 0)
        return files < 0;
    return positionKey(*a.span) < positionKey(*b.span);
}

bool QBrkptObjLess::operator()(const pQBrkptObjKey& a, const pQBrkptObjKey& b) const
{
    return std::tie(a.span->physical, a.span->sequence) < std::tie(b.span->physical, b.span->sequence);
}

void QBrkptTable::add(std::unique_ptr<QBrkptInfo> span)
{
    QBrkptInfo* info = span.release();
    info->sequence = nextSequence_++;
    info->physical = addr24Physical(info->address);
    info->next = head_;
    head_ = info;
    bySource_.emplace(pQBrkptSrcKey{info}, info);
    byAddress_.emplace(pQBrkptObjKey{info}, info);
}

void QBrkptTable::clear()
{
    bySource_.clear();
    byAddress_.clear();
    while (head_) {
        QBrkptInfo* next = head_->next;
        delete head_;
        head_ = next;
    }
    nextSequence_ = 0;
}

void clearBreakpointTable()
{
    gBrkptTable.clear();
    gTracker.pendingMarks = 0;
    if (!gTracker.currentFile)
        gTracker.currentFile = std::make_unique<QnString>("");
}

void releaseBreakpointTable()
{
    // The handles go while the string table and its pools still exist; the
    // tracker's own handle comes from a pool, so a static destructor must
    // never be the one to free it.
    gBrkptTable.clear();
    gTracker.currentFile.reset();
    gTracker.pendingMarks = 0;
}

void beginSourceSpans(const QnString& file, uint16_t line, uint16_t column, ADDR24 address)
{
    if (gTracker.currentFile)
        *gTracker.currentFile = file;
    gTracker.setMark(line, column);
    gTracker.previousMarkLine = line;
    gTracker.regionMark(address) = address;
    gTracker.lastMarkAddress = address;
    gTracker.pendingMarks = 0;
}

const QBrkptInfo* markStatementSpan(const QnString& file, uint16_t line, uint16_t column,
                                    ADDR24 address)
{
    ++gTracker.pendingMarks;
    const QBrkptInfo* recorded = nullptr;
    if (gTracker.currentFile && *gTracker.currentFile == file) {
        const uint16_t endColumn =
            line == gTracker.markLine ? static_cast<uint16_t>(column > 0 ? column - 1 : 0) : 0;
        const ADDR24 spanAddress = addr24InXmemWindow(gTracker.lastMarkAddress) ? gTracker.xmemMark
                                                                                : gTracker.rootMark;
        recorded = recordSpan(file, line, endColumn, spanAddress);
    } else if (gTracker.currentFile) {
        *gTracker.currentFile = file;
    }
    gTracker.lastMarkAddress = address;
    gTracker.previousMarkLine = gTracker.markLine;
    gTracker.setMark(line, column);
    gTracker.regionMark(address) = address;
    return recorded;
}

void closeStatementSpan(uint16_t line, uint16_t column, ADDR24 address)
{
    if (gTracker.pendingMarks != 0 && gTracker.currentFile) {
        const ADDR24 spanAddress =
            addr24InXmemWindow(address) ? gTracker.xmemMark : gTracker.rootMark;
        recordSpan(*gTracker.currentFile, static_cast<uint16_t>(line + 1), column, spanAddress);
    }
    gTracker.pendingMarks = 0;
}

void dumpBreakpointTable(FILE* file)
{
    printToStream(file, "a total of %u breakpoints\n",
                 static_cast<unsigned>(gBrkptTable.bySource().size()));
    for (const auto& item : gBrkptTable.bySource()) {
        const QBrkptInfo& s = *item.second;
        printToStream(file, "%s([%u,%u],[%u,%u]@[%u,%u])->", s.file.text(), s.startLine,
                     s.startColumn, s.endLine, s.endColumn, s.statementLine, s.statementColumn);
        if (addr24InXmemWindow(s.address))
            printToStream(file, "%2x", s.address.page);
        else
            std::fputs("**", file);
        printToStream(file, ":%4x\n", s.address.offset);
    }
}

int lookupSourceByAddress(ADDR24 address, uint16_t& line, uint8_t& column, QnString& file)
{
    QBrkptInfo probe = {};
    probe.physical = addr24Physical(address);
    probe.sequence = 0;
    const auto& index = gBrkptTable.byAddress();
    const auto it = index.lower_bound(pQBrkptObjKey{&probe});
    if (it == index.end() || it->second->physical != probe.physical)
        return 0;
    line = it->second->statementLine;
    const uint16_t statementColumn = it->second->statementColumn;
    column = statementColumn <= kLastByteColumn ? static_cast<uint8_t>(statementColumn) : 1;
    file = it->second->file;
    return 1;
}

ADDR24 lookupAddressBySource(const QnString& file, uint16_t line, uint16_t column)
{
    // The spans of the file in source order; the first that contains the
    // position answers. Spans start in ascending order, so the walk ends at
    // the first span that starts after the position.
    const auto& index = gBrkptTable.bySource();
    const auto position = std::make_tuple(line, column);
    const auto inFile = [&](const QnString& recorded, bool& known) {
        QBrkptInfo probe = {};
        probe.file = recorded;
        for (auto it = index.lower_bound(pQBrkptSrcKey{&probe}); it != index.end(); ++it) {
            const QBrkptInfo& s = *it->second;
            if (!(s.file == recorded) && !samePath(s.file.text(), recorded.text()))
                break;
            known = true;
            if (std::make_tuple(s.startLine, s.startColumn) > position)
                break;
            if (std::make_tuple(s.endLine, s.endColumn) >= position)
                return s.address;
        }
        return gNullAddress;
    };
    bool known = false;
    const ADDR24 address = inFile(file, known);
    if (known)
        return address;
    // Another name of a file the compile recorded (its short name, a drive
    // letter or link naming its folder): the recorded name finds its spans.
    const char* previous = nullptr;
    for (const auto& entry : index) {
        const char* recorded = entry.second->file.text();
        if (!recorded || (previous && comparePaths(previous, recorded) == 0))
            continue;
        previous = recorded;
        if (sameFile(recorded, file.text()))
            return inFile(entry.second->file, known);
    }
    return gNullAddress;
}
