// The compiler's message list, the list of source file names and showMessage.
#include "compcore/diag/cc_er.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/exceptions.h"
#include "compcore/input/predefined_macros.h"
#include "platform/services/busy_lines.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSourceName = "compcore\\diag\\cc_er";

constexpr uint32_t kMessageCaptionText = 16;
constexpr uint32_t kNoFileText = 739;     // "ERROR": the file of messages outside any source
constexpr uint32_t kWarningFormatText = 743;
constexpr uint32_t kErrorFormatText = 809;

// Room for kSplitLimit characters and the terminator. Every buffer passed to splitMessageText has
// this size.
constexpr int kSplitBufferSize = kSplitLimit + 1;
constexpr int kFormatBufferSize = 1024;
// A message plus the file name and the words of texts 743 and 809.
constexpr int kComposedBufferSize = 2 * kFormatBufferSize;

// gErrorState.fileName points here, so a change of current file rewrites this buffer in place.
char gCurrentFileName[kFileNameLimit + 1];

constexpr char kBel = '\x07';

// The caller owns the copy. Texts hung on an sError must come from here, because freeEntries
// releases them with delete[].
char* newText(const char* text, size_t length)
{
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char* newText(const char* text)
{
    return newText(text, std::strlen(text));
}

void copyName(char* target, const char* name)
{
    std::snprintf(target, kFileNameLimit + 1, "%s", name);
}


// Ignores case and takes null as an empty name, so an entry stored with a null file matches an
// empty current name.
bool sameName(const char* a, const char* b)
{
    return lstrcmpiA(a ? a : "", b ? b : "") == 0;
}

// Whether an entry stands after a place of its file.
bool standsAfter(const sError* entry, int line, int column)
{
    // The same place does not count as after, which lets a second message for one spot land behind
    // the first.
    return entry->line > line || (entry->line == line && entry->column > column);
}

// Composes "file: kind: message" from the format text of the given number.
void compose(char* composed, uint32_t formatNumber, const char* message)
{
    char format[kFormatBufferSize];
    loadResourceStringInto(formatNumber, format, sizeof format);
    // The resource text is itself the format: the file name without its folder goes in first, the
    // message second.
    std::snprintf(composed, kComposedBufferSize, format, withoutFolder(gErrorState.fileName), message);
}

[[noreturn]] void throwWatch(const char* composed, int32_t sourceLine)
{
    char message[kSplitBufferSize];
    // Only the part before the BEL pair travels with the exception; the help part is dropped.
    splitMessageText(composed, message, nullptr);
    throw xWatch(message, kSourceName, sourceLine);
}

// Fills the message, composes it with the file name through the numbered
// format, and lists it (or, in watch-compile mode, throws it as xWatch).
void listReport(int kind, uint32_t formatNumber, int line, int column, const char* format,
                va_list arguments, int32_t sourceLine)
{
    char message[kFormatBufferSize];
    std::vsnprintf(message, sizeof message, format, arguments);
    char composed[kComposedBufferSize];
    compose(composed, formatNumber, message);
    // In watch-compile mode nothing reaches the list, and control leaves through the exception
    // instead of returning to the reporter.
    if (gWatchCompileMode)
        throwWatch(composed, sourceLine);
    // The composed text goes through "%s" because a percent sign in a file name or message would
    // otherwise be read as a format directive.
    addErrorEntry(kind, line, column, "%s", composed);
}

bool listIsFull()
{
    // The count covers errors and warnings together. addErrorEntry does not ask this, so the limit
    // holds only for callers that test it first.
    return gErrorState.count >= kErrorListStop;
}

void freeEntries()
{
    sError* entry = gErrorState.head;
    while (entry) {
        sError* next = entry->next;
        delete[] entry->text;
        delete[] entry->helpText;
        delete[] entry->file;
        delete entry;
        entry = next;
    }
    gErrorState.head = nullptr;
}

void emptyErrorList()
{
    gErrorState.count = 0;
    gErrorState.warnings = 0;
    gErrorState.seriousWarnings = 0;
    gErrorState.trivialWarnings = 0;
    gErrorState.position = 0;
    freeEntries();
    char noFile[kFileNameLimit + 1];
    loadResourceStringInto(kNoFileText, noFile, sizeof noFile);
    // Emptying the list also makes the text of kNoFileText the current file. File records survive;
    // clearFileList is what frees them.
    setErrorFile(noFile, 1);
    if (gMessageWindowResetHook)
        gMessageWindowResetHook();
}

} // namespace

// Returns a pointer into path, not a copy: "C:\src\main.c" and "C:main.c" both give "main.c", and
// a path that ends in a separator gives an empty name.
const char* withoutFolder(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    return name;
}

MessageWindowResetHook gMessageWindowResetHook = nullptr;
ErrorState gErrorState = {nullptr, 0, 0, 0, 0, 0, gCurrentFileName, 0};
uint16_t gErrorCount = 0;
uint16_t gSuppressErrors = 0;
uint32_t gForceErrors = 0;
filenm_rec* gFirstFileRecord = nullptr;
filenm_rec* gCurrentFileRecord = nullptr;

int reportError(int line, int column, const char* format, ...)
{
    // Counted before the tests below, so gErrorCount also includes errors that are dropped.
    // Emptying the list does not reset it.
    ++gErrorCount;
    // gForceErrors lets an error past a full list, but not past gSuppressErrors. A dropped error
    // returns 1, a listed one 0.
    if ((listIsFull() && gForceErrors == 0) || gSuppressErrors)
        return 1;

    va_list arguments;
    va_start(arguments, format);
    listReport(kErrorKind, kErrorFormatText, line, column, format, arguments, __LINE__);
    va_end(arguments);
    return 0;
}

int reportWarning(int severity, int line, int column, const char* format, ...)
{
    if (listIsFull() || gSuppressErrors)
        return 1;
    // The two maxima act only as a sum here, whatever the severity: with 10 and 20 the cap is 31,
    // and the 32nd warning is skipped. That skip returns 0, just like a listed warning.
    const int warningCap = gMaxSeriousWarnings + gMaxTrivialWarnings + 1;
    if (gErrorState.warnings >= warningCap)
        return 0;
    if (severity)
        ++gErrorState.seriousWarnings;
    else
        ++gErrorState.trivialWarnings;
    ++gErrorState.warnings;

    va_list arguments;
    va_start(arguments, format);
    listReport(severity ? kSeriousWarningKind : kTrivialWarningKind, kWarningFormatText, line, column,
               format, arguments, __LINE__);
    va_end(arguments);
    return 0;
}

// Splits the filled text into message and help, stores its own copies of both and of the current
// file name, and lets insertErrorEntry find the place. It raises no warning counter, so an entry
// added directly counts as an error in getErrorStatus.
int addErrorEntry(int kind, int line, int column, const char* format, ...)
{
    char filled[kComposedBufferSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(filled, sizeof filled, format, arguments);
    va_end(arguments);

    char message[kSplitBufferSize];
    char help[kSplitBufferSize];
    splitMessageText(filled, message, help);

    sError* entry = new sError{};
    // Lines stay within 1..32767; a column keeps its low 8 bits (300 becomes
    // 44) and never becomes 0, which the message window would not show.
    entry->line = static_cast<int16_t>(line < 1 ? 1 : line > INT16_MAX ? INT16_MAX : line);
    const uint8_t lowColumn = static_cast<uint8_t>(column < 1 ? 1 : column & 0xFF);
    // A column of 256 has low bits 0 and is stored as 1.
    entry->column = lowColumn == 0 ? 1 : lowColumn;
    entry->flags = gErrorState.fileFlag & 1;
    entry->kind = static_cast<int16_t>(kind);
    entry->text = newText(message, std::min<size_t>(std::strlen(message), kErrorTextLimit));
    entry->helpText = newText(help);
    entry->file = gErrorState.fileName[0] ? newText(gErrorState.fileName) : nullptr;
    entry->next = nullptr;
    insertErrorEntry(entry);
    return 0;
}

void insertErrorEntry(sError* entry)
{
    // Entries made while the current file is "ERROR" (messages outside any source) keep
    // the order in which they were reported.
    const char* currentFile = gErrorState.fileName;
    const bool fileCounts = !sameName(currentFile, "ERROR");
    auto sameFile = [currentFile](const sError* other) { return sameName(other->file, currentFile); };

    ++gErrorState.count;
    sError* p = gErrorState.head;
    if (!p) {
        entry->next = nullptr;
        gErrorState.head = entry;
        return;
    }
    // Pass over entries of other files and of earlier places of this file
    // (and of this place: they were reported first); stop before the first
    // later place of this file.
    for (sError* q = p->next; q; q = p->next) {
        const bool same = sameFile(q);
        if (same && fileCounts && standsAfter(q, entry->line, entry->column))
            break;
        p = q;
    }
    if (p == gErrorState.head && fileCounts && sameFile(p) && standsAfter(p, entry->line, entry->column)) {
        entry->next = p;
        gErrorState.head = entry;
    } else {
        entry->next = p->next;
        p->next = entry;
    }
}

// Cuts the text at the first pair of BEL characters; a single BEL stays in the message. "disk
// full", a pair and "Free some space." give those two parts and return 27, the characters consumed
// (9 + 2 + 16). With a null help the result is 11.
int splitMessageText(const char* source, char* message, char* help)
{
    int taken = 0;
    int length = 0;
    while (source[taken] && taken < kSplitLimit && !(source[taken] == kBel && source[taken + 1] == kBel))
        message[length++] = source[taken++];
    message[length] = '\0';

    // Below the limit the loop stops only at the terminator or at a pair, so a BEL here proves
    // that a second one follows and skipping two is within the text.
    const bool pairFound = source[taken] == kBel && taken < kSplitLimit;
    if (pairFound)
        taken += 2;
    if (!help)
        return taken;

    int helpLength = 0;
    if (pairFound) {
        // The limit counts from the start of the source, so message, pair and help share it.
        while (source[taken] && taken < kSplitLimit)
            help[helpLength++] = source[taken++];
    }
    help[helpLength] = '\0';
    if (helpLength == 0)
        std::snprintf(help, kSplitBufferSize, "%s", kNoFurtherInformation);
    return taken;
}

void clearErrorList()
{
    emptyErrorList();
}

void resetErrorList()
{
    emptyErrorList();
}

// Bit 1 says the list has entries, bit 2 that some are not counted warnings: two warnings give 1,
// and one more error gives 3.
int getErrorStatus()
{
    int status = 0;
    if (gErrorState.head)
        status |= 1;
    if (gErrorState.count != static_cast<int16_t>(gErrorState.warnings))
        status |= 2;
    return status;
}

void setErrorFile(const char* name, uint8_t flag)
{
    if (name)
        copyName(gErrorState.fileName, name);
    else
        loadResourceStringInto(kNoFileText, gErrorState.fileName, kFileNameLimit + 1);
    gErrorState.fileFlag = flag;
    // Must follow the copy, since the record is looked up by the new name. This also resets the
    // position macros.
    rememberFile(gErrorState.fileName);
}

// Changes the file name for the lifetime of the object only. Unlike setErrorFile it leaves the
// file flag, the file records and the position macros alone.
MessageFileSwitch::MessageFileSwitch(const char* name)
{
    std::snprintf(saved_, sizeof saved_, "%s", gErrorState.fileName);
    if (name && *name)
        std::snprintf(gErrorState.fileName, kFileNameLimit + 1, "%s", name);
    else
        loadResourceStringInto(kNoFileText, gErrorState.fileName, kFileNameLimit + 1);
}

MessageFileSwitch::~MessageFileSwitch()
{
    std::snprintf(gErrorState.fileName, kFileNameLimit + 1, "%s", saved_);
}

void rememberFile(const char* name)
{
    // A file named again takes its first record back: every library module
    // and every program-only compile names its file again, and a record per
    // naming would grow the list for as long as the IDE runs.
    char cut[kFileNameLimit + 1];
    // Cut before the search, so an overlong name finds the record that was stored under its cut
    // form.
    copyName(cut, name ? name : "");
    filenm_rec* last = nullptr;
    for (filenm_rec* record = gFirstFileRecord; record; record = record->next) {
        // Case matters here, unlike in sameName: "A.C" and "a.c" get separate records.
        if (std::strcmp(record->name, cut) == 0) {
            gCurrentFileRecord = record;
            setPositionMacros(0, 0, 1);
            return;
        }
        last = record;
    }
    filenm_rec* record = new filenm_rec{};
    std::memcpy(record->name, cut, sizeof cut);
    record->next = nullptr;
    // Appending at the tail keeps the records in the order in which files were first named.
    if (last)
        last->next = record;
    else
        gFirstFileRecord = record;
    gCurrentFileRecord = record;
    setPositionMacros(0, 0, 1);
}

void clearFileList()
{
    filenm_rec* record = gFirstFileRecord;
    while (record) {
        filenm_rec* next = record->next;
        delete record;
        record = next;
    }
    // Both pointers must be cleared, because rememberFile walks from the first one and would
    // otherwise read freed records.
    gFirstFileRecord = nullptr;
    gCurrentFileRecord = nullptr;
}

const char* getErrorFileName()
{
    // This is the live buffer, so its text changes with the next file; copy it to keep a name.
    return gErrorState.fileName;
}

void showMessage(int asBox, const char* format, ...)
{
    char text[kFormatBufferSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);

    // Only the low 8 bits choose the box: 1 opens it, while 256 writes a busy line.
    if (asBox & 0xFF) {
        char caption[kFormatBufferSize];
        loadResourceStringInto(kMessageCaptionText, caption, sizeof caption);
        showMessageBox(text, caption);
    } else {
        addBusyLine(text);
    }
}

void allowMessages()
{
}
