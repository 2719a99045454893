// The line sources of the line supplier (see line_sources.h).
#include "compcore/input/line_sources.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/disk_path.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/path_completion.h"
#include "compcore/base/stream_print.h"
#include "compcore/codegen/emit_cache.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_info.h"
#include "compcore/frontend/library_yield.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/source_editors.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/encrypted_reader.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/breakpoints.h"
#include "platform/services/resource_strings.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <io.h>
#include <string>
#include <vector>

namespace {

// The library streams opened while a compile holds them, in use or put down.
struct LibraryStream {
    std::string path;   // as the module's library names it
    FILE* stream = nullptr;
    bool inUse = false;
};
std::vector<LibraryStream> gLibraryStreams;
// The readers of the libraries' lines while a compile holds the streams: a
// module reader made anew asks the file system whether its library is
// enciphered, and the sources switch libraries at almost every module.
struct LibraryReader {
    std::string path;
    std::unique_ptr<TQnEncrypt> reader;
};
std::vector<LibraryReader> gLibraryReaders;
int gLibraryStreamHolders = 0;

// The reader of the library at path: the one of this compile while the
// streams are held, otherwise the supplier's one reader, made anew for
// another library.
TQnEncrypt* libraryReader(const char* path)
{
    if (gLibraryStreamHolders > 0) {
        for (const LibraryReader& known : gLibraryReaders)
            if (samePath(known.path.c_str(), path))
                return known.reader.get();
        gLibraryReaders.push_back({path, std::make_unique<TQnEncrypt>(path)});
        return gLibraryReaders.back().reader.get();
    }
    if (!gModuleReader || !samePath(gModuleReaderPath, path)) {
        delete gModuleReader;
        gModuleReader = nullptr;
        gModuleReader = new TQnEncrypt(path);
        lstrcpynA(gModuleReaderPath, path, sizeof gModuleReaderPath);
    }
    return gModuleReader;
}

// A stream of the library at path for a module part: one put down earlier in
// this compile, or a new one (kept when the part puts it down only while the
// streams are held).
FILE* takeLibraryStream(const char* path)
{
    for (LibraryStream& known : gLibraryStreams)
        if (!known.inUse && samePath(known.path.c_str(), path)) {
            known.inUse = true;
            return known.stream;
        }
    FILE* const stream = std::fopen(diskPath(path), "rb");
    if (stream && gLibraryStreamHolders > 0)
        gLibraryStreams.push_back({path, stream, true});
    return stream;
}

// Where a line source last left a stream it reads in binary mode: the
// position after the bytes it took, and the stream's buffer state then.
struct KnownPosition {
    FILE* stream = nullptr;
    char* next = nullptr;
    int buffered = 0;
    long position = 0;
};
KnownPosition gKnownPosition;

// The position of a stream that is being read in binary mode. Where the
// stream is as a line source left it (the same unread bytes in its buffer),
// that is the position the source counted; any seek or refill since empties
// or moves the buffer. Otherwise: where its descriptor stands less what its
// buffer still holds. The run-time library's ftell of such a stream also
// seeks to the file's end and back (six system calls under Wine), and even
// the descriptor's position is a system call or two; the line sources ask
// once or twice per line.
long readPosition(FILE* stream)
{
    if (stream == gKnownPosition.stream && stream->_cnt > 0 && stream->_ptr == gKnownPosition.next &&
        stream->_cnt == gKnownPosition.buffered)
        return gKnownPosition.position;
    const __int64 descriptor = _telli64(_fileno(stream));
    if (descriptor < 0 || stream->_cnt < 0)
        return std::ftell(stream);
    return static_cast<long>(descriptor - stream->_cnt);
}

// A line source took bytes from the stream since readPosition answered
// `from`.
void rememberPosition(FILE* stream, long from, long taken)
{
    gKnownPosition = {stream, stream->_ptr, stream->_cnt, from + taken};
}

// A stream opened anew may reuse a closed one's record and buffer.
void forgetPosition()
{
    gKnownPosition = KnownPosition{};
}

constexpr unsigned kPulledModuleText = 140;
constexpr unsigned kLinkedTwiceText = 521;
constexpr unsigned kEditorLineTooLongText = 148;

constexpr unsigned kSourceLineTooLongText = 2169;
constexpr unsigned kNulByteText = 2170;
constexpr unsigned kLoneCarriageReturnText = 2174;
constexpr unsigned kLineLimitText = 2175;
// The largest line number a message can name (its line is a signed 16-bit
// field); the lines after it are counted as that line, never wrapped round
// to small numbers that name another line.
constexpr uint16_t kLastNamedLine = 32767;
constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// One physical line of a plain stream as readPlainLine found it.
struct PlainLine {
    bool delivered = false;   // a line was there (false only at the end of the stream)
    bool tooLong = false;     // longer than the buffer holds: delivered empty
    int nulColumn = 0;        // the column of the first NUL byte in it, 0 for none
    int carriageReturnColumn = 0;   // the first carriage return not ending it, 0 for none
    long taken = 0;           // the bytes read from the stream, the line feed included
};

// Reads one physical line of a plain stream whole, up to its line feed
// (consumed, not stored) or the end of the stream; a carriage return before
// the line feed is dropped. A line is never delivered in pieces: one longer
// than length - 1 characters is read to its end and delivered empty, so that
// no tail of it (the end of a comment, a cut word) is compiled as a line of
// its own. A NUL byte stands for a blank, so the rest of its line is read.
PlainLine readPlainLine(FILE* file, char* buffer, int length)
{
    PlainLine result;
    int count = 0;
    int c = 0;
    int last = 0;
    long taken = 0;
    while ((c = streamGetByte(file)) != EOF && c != '\n') {
        ++taken;
        if (c == 0) {
            if (result.nulColumn == 0)
                result.nulColumn = count + 1;
            c = ' ';
        }
        if (count < length - 1)
            buffer[count] = static_cast<char>(c);
        ++count;
        last = c;
    }
    if (last == '\r')
        --count;
    result.tooLong = count > length - 1;
    buffer[result.tooLong ? 0 : count] = 0;
    if (const char* alone = result.tooLong ? nullptr : std::strchr(buffer, '\r'))
        result.carriageReturnColumn = static_cast<int>(alone - buffer) + 1;
    result.delivered = count > 0 || c == '\n';
    result.taken = taken + (c == '\n' ? 1 : 0);
    return result;
}

// The messages of a line that readPlainLine could not deliver as written.
void reportPlainLineFaults(const PlainLine& got, int line, int length)
{
    if (got.tooLong)
        reportErrorAt(line, 1, loadResourceString(kSourceLineTooLongText), length - 1);
    if (got.nulColumn != 0)
        reportErrorAt(line, got.nulColumn, "%s", loadResourceString(kNulByteText));
}

}  // namespace

void putDownLibraryStream(FILE* stream)
{
    for (LibraryStream& known : gLibraryStreams)
        if (known.stream == stream) {
            known.inUse = false;
            return;
        }
    std::fclose(stream);
}

LibraryStreamsHeld::LibraryStreamsHeld()
{
    ++gLibraryStreamHolders;
}

LibraryStreamsHeld::~LibraryStreamsHeld()
{
    if (--gLibraryStreamHolders > 0)
        return;
    // A stream still in use closes when its part puts it down.
    for (const LibraryStream& known : gLibraryStreams)
        if (!known.inUse)
            std::fclose(known.stream);
    gLibraryStreams.clear();
    gLibraryReaders.clear();
}

ADDR24 currentCodeAddress()
{
    return gCurrentCodeCache ? gCurrentCodeCache->current() : gNullAddress;
}

// --- InThread ---------------------------------------------------------------

void InThread::savePosition()
{
    column = gInputColumn;
    line = gInputLine;
}

void InThread::applyPosition()
{
    gInputColumn = static_cast<uint8_t>(column);
    gInputLine = line;
}

void InThread::close()
{
    stream_.reset();
    reportOpenBlocks();
    closeStatementSpan(currentLineCounter(), currentSourceColumn(), currentCodeAddress());
}

// --- ProgThread -------------------------------------------------------------

void ProgThread::restart()
{
    saidLoneCarriageReturn_ = false;
    saidLineLimit_ = false;
    forgetPosition();
    reportOpenBlocks();
    setFunctionDebugMode(gDefaultFunctionFlags, true);
    currentLineCounter() = 0;
    line = column = 0;
    gInputLine = 0;
    gInputColumn = 0;
    gProgressCountdown = 0;
    gProgressLines = 1;
    setCurrentInputFile(gCompileFileName, 1);
    beginSourceSpans(QnString(gCompileFileName), 0, 0, currentCodeAddress());
}

bool ProgThread::hasMore()
{
    if (gInputState != kInputProgram)
        return false;
    if (gTempCompileMode) {
        SourceEditorView* editor = findActiveEditor();
        return editor && line < editor->lineCount();
    }
    if (!gProgramStream || std::feof(gProgramStream))
        return false;
    if (readPosition(gProgramStream) == 0) {
        // An empty program has no line at all.
        const int first = std::getc(gProgramStream);
        if (first == EOF)
            return false;
        std::ungetc(first, gProgramStream);
    }
    return true;
}

int ProgThread::getLine(char* buffer, int length)
{
    if (!hasMore())
        return 0;
    if (gTempCompileMode) {
        SourceEditorView* editor = findActiveEditor();
        const char* text = editor->lockLine(line);
        const size_t size = std::strlen(text);
        if (size > static_cast<size_t>(length - 1)) {
            // Cut text is never compiled.
            editor->unlockLine(line);
            buffer[0] = 0;
            ++line;
            column = 0;
            reportErrorAtCursor("%s", loadResourceString(kEditorLineTooLongText));
            return 1;
        }
        std::memcpy(buffer, text, size + 1);
        editor->unlockLine(line);
        ++line;
        column = 0;
        return 1;
    }
    const long start = readPosition(gProgramStream);
    gProgramLinePos = static_cast<uint32_t>(start);
    const PlainLine got = readPlainLine(gProgramStream, buffer, length);
    rememberPosition(gProgramStream, start, got.taken);
    // An editor that saves UTF-8 may put a byte order mark before the first
    // line; it is no part of the program.
    if (gProgramLinePos == 0 && std::strncmp(buffer, kUtf8ByteOrderMark, 3) == 0)
        std::memmove(buffer, buffer + 3, std::strlen(buffer + 3) + 1);
    // The preprocessor counts the delivered line one above the source's line.
    if (line < kLastNamedLine - 1) {
        ++line;
    } else if (!saidLineLimit_ && gDiagnosticsEnabled) {
        saidLineLimit_ = true;
        char text[kDiagnosticTextSize];
        formatNumberedText(text, sizeof text, kLineLimitText, static_cast<int>(kLastNamedLine),
                           static_cast<int>(kLastNamedLine));
        reportWarning(1, kLastNamedLine, 1, "%s", text);
    }
    column = 0;
    reportPlainLineFaults(got, line, length);
    if (got.carriageReturnColumn != 0 && !saidLoneCarriageReturn_ && gDiagnosticsEnabled) {
        // A file whose lines end in a carriage return alone reads as one
        // line; that is said once, not for every line it holds.
        saidLoneCarriageReturn_ = true;
        reportWarning(1, line, got.carriageReturnColumn, "%s", loadResourceString(kLoneCarriageReturnText));
    }
    return 1;
}

// --- ModThread --------------------------------------------------------------

void ModThread::open(QModEntry* module)
{
    close();
    module_ = module;
    // The part's own restart: the walking sources' restart opens a module.
    ModThread::restart();
}

void ModThread::restart()
{
    if (!module_)
        return;
    close();
    forgetPosition();
    const char* path = module_->library->path.text();
    stream_.reset(takeLibraryStream(path));
    line = startLine();
    column = 0;
    atLineStart_ = true;
    if (!stream_)
        return;
    setCurrentInputFile(path, 0);
    if (std::fseek(stream_.get(), static_cast<long>(startOffset()), SEEK_SET) != 0) {
        stream_.reset();
        return;
    }
    beginSourceSpans(module_->library->path, line, 0, currentCodeAddress());
}

bool ModThread::hasMore()
{
    return module_ && stream_;
}

int ModThread::getLine(char* buffer, int length)
{
    if (!hasMore())
        return 0;
    TQnEncrypt* const reader = libraryReader(module_->library->path.text());
    bool delivered = false;
    bool ended = false;
    PlainLine plain;
    if (reader->handle() >= 0) {
        reader->seek(static_cast<uint32_t>(readPosition(stream_.get())));
        if (reader->readLine(buffer, length)) {
            const size_t size = std::strlen(buffer);
            ended = (size > 0 && buffer[size - 1] == '\n') || size < static_cast<size_t>(length - 1);
            delivered = true;
            std::fseek(stream_.get(), reader->tell(), SEEK_SET);
        }
    } else {
        const long start = readPosition(stream_.get());
        plain = readPlainLine(stream_.get(), buffer, length);
        rememberPosition(stream_.get(), start, plain.taken);
        delivered = plain.delivered;
        ended = true;
    }
    if (numbersOnRead() ? atLineStart_ : ended)
        ++line;
    atLineStart_ = ended;
    if (delivered)
        reportPlainLineFaults(plain, line, length);
    if (!delivered || static_cast<uint32_t>(readPosition(stream_.get())) > endOffset()) {
        stream_.reset();
        return 0;
    }
    buffer[std::strcspn(buffer, "\r\n")] = 0;
    return 1;
}

// --- Header and body parts ----------------------------------------------------

uint32_t ModHdrThread::startOffset()
{
    return module()->headerStart;
}

uint32_t ModHdrThread::endOffset()
{
    return module()->headerEnd;
}

uint16_t ModHdrThread::startLine()
{
    return module()->headerLine;
}

uint32_t ModBodyThread::startOffset()
{
    return module()->bodyStart;
}

uint32_t ModBodyThread::endOffset()
{
    return module()->bodyEnd;
}

uint16_t ModBodyThread::startLine()
{
    return module()->bodyLine;
}

// --- OneLbThread ------------------------------------------------------------

void OneLbThread::setLibrary(QLibEntry* library)
{
    library_ = library;
    restart();
}

void OneLbThread::restart()
{
    current_ = library_ ? library_->entries.head() : nullptr;
    open(current_ ? current_->item : nullptr);
}

bool OneLbThread::hasMore()
{
    return library_ && ModThread::hasMore();
}

int OneLbThread::getLine(char* buffer, int length)
{
    bool changed = false;
    for (;;) {
        if (ModThread::getLine(buffer, length))
            return changed ? 2 : 1;
        while (!ModThread::hasMore() && current_) {
            current_ = current_->next;
            open(current_ ? current_->item : nullptr);
            changed = true;
        }
        if (!current_) {
            close();
            return 0;
        }
    }
}

// --- LbRegLnkThread ---------------------------------------------------------

void LbRegLnkThread::restart()
{
    if (master_)
        open(nextNeededModule(this));
}

bool LbRegLnkThread::hasMore()
{
    return master_ && ModThread::hasMore();
}

int LbRegLnkThread::getLine(char* buffer, int length)
{
    bool changed = false;
    for (;;) {
        if (ModThread::getLine(buffer, length))
            return changed ? 2 : 1;
        close();
        QModEntry* next = nextNeededModule(this);
        if (!next)
            return 0;
        open(next);
        changed = true;
    }
}

namespace {

// Pending names passed over by one search, back on the pending list (in
// their order) when the search ends.
class HeldBackNames {
public:
    HeldBackNames() = default;
    HeldBackNames(const HeldBackNames&) = delete;
    HeldBackNames& operator=(const HeldBackNames&) = delete;
    ~HeldBackNames()
    {
        for (auto name = names_.rbegin(); name != names_.rend(); ++name)
            gPendingGlobalLabels.add(*name);
    }
    void keep(FixupAssoc* name) { names_.push_back(name); }

private:
    std::vector<FixupAssoc*> names_;
};

}  // namespace

QModEntry* nextNeededModule(LbRegLnkThread* source)
{
    if (gErrorState.count != static_cast<int16_t>(gErrorState.warnings))
        return nullptr;
    pruneGlobalFixupList();
    QLibMaster* master = source->master();
    if (!master)
        return nullptr;
    // Bodies fetched early, in the middle of the program, leave the names the
    // program may still define itself further down waiting for its end: a
    // kit module compiled now would define them a second time (or refuse the
    // program's own declaration of one as never defined).
    const bool programGoesOn = gInputState == kInputInterleavedBodies;
    HeldBackNames heldBack;
    while (FixupAssoc* pending = gPendingGlobalLabels.get()) {
        const QnString name = pending->key();
        QModEntry* module = master->contains(ModName{name, nullptr});
        if (!module)
            continue;   // undefined: the fixup layer reports it at the end
        if (programGoesOn && programMayStillDefine(name.text())) {
            heldBack.keep(pending);
            continue;
        }
        if (refuseModuleForProgramDeclaration(name.text()))
            return nullptr;
        const char* path = module->library->path.text();
        if (module->flags & kModuleLinked) {
            // Its body was read already: reading it again would define
            // everything twice.
            reportErrorAtCursor(loadResourceString(kLinkedTwiceText), name.text(), path);
            return nullptr;
        }
        module->flags |= kModuleLinked;
        showMessage(0, loadResourceString(kPulledModuleText), isEncryptedFile(path) ? "" : name.text(), path);
        return module;
    }
    return nullptr;
}
