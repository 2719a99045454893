// The line sources of the line supplier (see line_sources.h).
#include "compcore/input/line_sources.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/exceptions.h"
#include "compcore/codegen/emit_cache.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_info.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/cc_in_standins.h"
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

namespace {

// The position of a stream that is being read in binary mode: where its
// descriptor stands less what its buffer still holds. The run-time library's
// ftell of such a stream also seeks to the file's end and back (six system
// calls under Wine), and the line sources ask once or twice per line.
long readPosition(FILE* stream)
{
    const __int64 descriptor = _telli64(_fileno(stream));
    if (descriptor < 0 || stream->_cnt < 0)
        return std::ftell(stream);
    return static_cast<long>(descriptor - stream->_cnt);
}

constexpr unsigned kPulledModuleText = 140;
constexpr unsigned kLinkedTwiceText = 521;
constexpr unsigned kEditorLineTooLongText = 148;

// Reads up to length - 1 characters of one line of a plain stream; the line
// feed is consumed and not stored. ended: the line feed or the end was met.
// False when the end was met before any character.
bool readPlainPiece(FILE* file, char* buffer, int length, bool& ended)
{
    int count = 0;
    int c = 0;
    ended = false;
    while (count < length - 1) {
        c = std::getc(file);
        if (c == EOF || c == '\n') {
            ended = true;
            break;
        }
        buffer[count++] = static_cast<char>(c);
    }
    if (!ended) {
        // A line of exactly length - 1 characters ends here too.
        c = std::getc(file);
        if (c == '\n' || c == EOF)
            ended = true;
        else
            std::ungetc(c, file);
    }
    buffer[count] = 0;
    return count > 0 || c == '\n';
}

}  // namespace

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
    closeStatementSpan(currentLineCounter(), static_cast<uint8_t>(currentSourceColumn()), currentCodeAddress());
}

// --- ProgThread -------------------------------------------------------------

void ProgThread::restart()
{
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
    gProgramLinePos = static_cast<uint32_t>(readPosition(gProgramStream));
    bool ended = false;
    readPlainPiece(gProgramStream, buffer, length, ended);
    const size_t size = std::strlen(buffer);
    if (size > 0 && buffer[size - 1] == '\r')
        buffer[size - 1] = 0;
    // A piece of a longer line keeps that line's number.
    if (ended)
        ++line;
    column = 0;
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
    const char* path = module_->library->path.text();
    stream_.reset(std::fopen(path, "rb"));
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
    const char* path = module_->library->path.text();
    if (!gModuleReader || lstrcmpiA(gModuleReaderPath, path) != 0) {
        delete gModuleReader;
        gModuleReader = nullptr;
        gModuleReader = new TQnEncrypt(path);
        lstrcpynA(gModuleReaderPath, path, sizeof gModuleReaderPath);
    }
    bool delivered = false;
    bool ended = false;
    if (gModuleReader->handle() >= 0) {
        gModuleReader->seek(static_cast<uint32_t>(readPosition(stream_.get())));
        if (gModuleReader->readLine(buffer, length)) {
            const size_t size = std::strlen(buffer);
            ended = (size > 0 && buffer[size - 1] == '\n') || size < static_cast<size_t>(length - 1);
            delivered = true;
            std::fseek(stream_.get(), gModuleReader->tell(), SEEK_SET);
        }
    } else {
        delivered = readPlainPiece(stream_.get(), buffer, length, ended);
    }
    if (numbersOnRead() ? atLineStart_ : ended)
        ++line;
    atLineStart_ = ended;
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

QModEntry* nextNeededModule(LbRegLnkThread* source)
{
    if (gErrorState.count != static_cast<int16_t>(gErrorState.warnings))
        return nullptr;
    pruneGlobalFixupList();
    QLibMaster* master = source->master();
    if (!master)
        return nullptr;
    while (FixupAssoc* pending = gPendingGlobalLabels.get()) {
        const QnString name = pending->key();
        QModEntry* module = master->contains(ModName{name, nullptr});
        if (!module)
            continue;   // undefined: the fixup layer reports it at the end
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
