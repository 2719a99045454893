// The x exception family: texts, boxes and the construction trail.
#include "compcore/base/exceptions.h"

#include "platform/services/millisecond_clock.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

// Builds the texts of the x exceptions and shows them in modal boxes. Every constructor runs
// through xErr's, which notes the raise site and time in gExceptionTrail while there is room. When
// a box is shown, getMessage fills a local buffer, by default through getBaseMessage, which adds
// the raise site and the trail if gDebugFlag is set. The xErr box functions then empty the trail,
// so the next error starts a new one.
ExceptionTrailRecord gExceptionTrail[kExceptionTrailCapacity];
int32_t gExceptionTrailCount = 0;

namespace {

constexpr uint32_t kErrorCaption = 5000;
constexpr uint32_t kWarningCaption = 5001;
constexpr int kCaptionSize = 40;   // captions are cut to 39 characters

// The window that owns the next box (null: the active window).
HWND gBoxOwner = nullptr;

// Appends a formatted text to what the buffer holds, cut to fit.
template <typename... Args>
void appendFormatted(char* buffer, int size, const char* format, Args... args)
{
    // The buffer must already hold a terminated text, because the append starts at its end. Once
    // only the terminator fits, nothing more is added.
    size_t used = std::strlen(buffer);
    if (used + 1 >= static_cast<size_t>(size))
        return;
    std::snprintf(buffer + used, static_cast<size_t>(size) - used, format, args...);
}

void copyCut(char* target, int size, const char* text)
{
    if (size <= 0)
        return;
    // Going through "%s" keeps percent signs in the text from being read as conversions.
    std::snprintf(target, static_cast<size_t>(size), "%s", text ? text : "");
}

// Stage texts of the xTCErr boxes, indexed by gTargetStage.
constexpr uint32_t kStageTexts[] = {11040, 11041, 11042, 11043, 11045, 11044, 11047, 11046};

} // namespace

uint32_t targetStageTextNumber(int32_t stage)
{
    // A stage outside the table, such as -1 or 8, gets the first text. The table is not in
    // ascending order: stage 5 gives 11044 and stage 4 gives 11045.
    if (stage < 0 || stage >= static_cast<int32_t>(sizeof kStageTexts / sizeof kStageTexts[0]))
        return kStageTexts[0];
    return kStageTexts[stage];
}

// Only the pointer to the file name is kept, here and in the trail, so the name must outlive both,
// as a string literal does.
xErr::xErr(uint32_t messageNumber, const char* sourceFile, int32_t sourceLine)
    : messageNumber_(messageNumber), sourceFile_(sourceFile ? sourceFile : ""),
      sourceLine_(sourceLine), raiseTime_(millisecondClock())
{
    // A full trail keeps its earliest records and drops later ones.
    if (gExceptionTrailCount < kExceptionTrailCapacity)
        gExceptionTrail[gExceptionTrailCount++] = {sourceFile_, sourceLine_, raiseTime_};
}

void xErr::appendRaiseSite(char* buffer, int size) const
{
    appendFormatted(buffer, size, "\nFile: %s, Line: %d", sourceFile_, static_cast<int>(sourceLine_));
}

void xErr::appendTrail(char* buffer, int size) const
{
    // Starts one before the newest record, which is normally this exception's own, and goes back
    // in time: three records list index 1, then 0, and a single record lists nothing.
    for (int32_t i = gExceptionTrailCount - 2; i >= 0; --i) {
        const ExceptionTrailRecord& record = gExceptionTrail[i];
        // Times are relative to this exception, so a record made 250 ms before it shows -250.
        long relative = static_cast<long>(static_cast<int32_t>(record.raiseTime - raiseTime_));
        appendFormatted(buffer, size, "\n%s,%d,%ld", record.sourceFile,
                        static_cast<int>(record.sourceLine), relative);
    }
}

void xErr::getBaseMessage(char* buffer, int size) const
{
    loadResourceStringInto(messageNumber_, buffer, size);
    if (gDebugFlag) {
        appendRaiseSite(buffer, size);
        appendTrail(buffer, size);
    }
}

void xErr::getMessage(char* buffer, int size) const
{
    getBaseMessage(buffer, size);
}

void xErr::showBox(uint32_t captionNumber, const char* text)
{
    char caption[kCaptionSize];
    loadResourceStringInto(captionNumber, caption, sizeof caption);
    showModalBox(gBoxOwner ? gBoxOwner : GetActiveWindow(), text, caption, MB_OK);
}

void xErr::showAsError() const
{
    char text[kExceptionBoxTextSize];
    getMessage(text, sizeof text);
    showBox(kErrorCaption, text);
    gExceptionTrailCount = 0;
}

void xErr::showAsError(HWND owner) const
{
    // The previous owner is saved rather than assumed null, so a box shown while another is open
    // gives the outer owner back, also when showing it throws.
    HWND previous = gBoxOwner;
    gBoxOwner = owner;
    try {
        showAsError();
    } catch (...) {
        gBoxOwner = previous;
        throw;
    }
    gBoxOwner = previous;
}

void xErr::showAsWarning() const
{
    char text[kExceptionBoxTextSize];
    getMessage(text, sizeof text);
    showBox(kWarningCaption, text);
    gExceptionTrailCount = 0;
}

xUserCancel::xUserCancel(const char* sourceFile, int32_t sourceLine) : xErr(5016, sourceFile, sourceLine) {}

xInternal::xInternal(const char* sourceFile, int32_t sourceLine) : xErr(5017, sourceFile, sourceLine) {}

void xInternal::getMessage(char* buffer, int size) const
{
    // The raise site is added whether or not gDebugFlag is set, and the trail is left out.
    loadResourceStringInto(messageNumber(), buffer, size);
    appendRaiseSite(buffer, size);
}

xSystem::xSystem(uint32_t messageNumber, const char* sourceFile, int32_t sourceLine)
    : xErr(messageNumber, sourceFile, sourceLine)
{
}

xNoMem::xNoMem(const char* sourceFile, int32_t sourceLine) : xSystem(5018, sourceFile, sourceLine) {}

xFileOpen::xFileOpen(uint32_t messageNumber, const char* fileName, const char* sourceFile,
                     int32_t sourceLine)
    : xSystem(messageNumber, sourceFile, sourceLine)
{
    copyCut(fileName_, sizeof fileName_, fileName);
}

void xFileOpen::getMessage(char* buffer, int size) const
{
    // The number text is our own resource text with one "%s" for the name.
    char format[256];
    // The resource text serves as the format, so it may hold no conversion beyond the one "%s";
    // another would read an argument that is not passed.
    loadResourceStringInto(messageNumber(), format, sizeof format);
    char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    std::snprintf(text, sizeof text, format, fileName_);
#pragma GCC diagnostic pop
    copyCut(buffer, size, text);
    if (gDebugFlag)
        appendRaiseSite(buffer, size);
}

xTCErr::xTCErr(uint32_t messageNumber, const char* sourceFile, int32_t sourceLine)
    : xErr(messageNumber, sourceFile, sourceLine)
{
}

void xTCErr::showWithStage(uint32_t captionNumber) const
{
    char text[kExceptionBoxTextSize];
    // The returned count is used as the length of the stage text, so the base message begins on
    // its terminator and gets only the room that is left.
    int used = loadResourceStringInto(targetStageTextNumber(gTargetStage), text, sizeof text);
    getBaseMessage(text + used, static_cast<int>(sizeof text) - used);
    showBox(captionNumber, text);
}

void xTCErr::showAsError() const
{
    showWithStage(kErrorCaption);
}

void xTCErr::showAsWarning() const
{
    showWithStage(kWarningCaption);
}

xCCErrOvflo::xCCErrOvflo(const char* sourceFile, int32_t sourceLine) : xErr(616, sourceFile, sourceLine) {}

xWatch::xWatch(uint32_t messageNumber, const char* sourceFile, int32_t sourceLine)
    : xErr(messageNumber, sourceFile, sourceLine)
{
}

// The number 0 is a placeholder, since getMessage prefers the text. A null or empty text leaves
// text_ empty, and getMessage then loads the resource text of number 0.
xWatch::xWatch(const char* text, const char* sourceFile, int32_t sourceLine) : xErr(0, sourceFile, sourceLine)
{
    copyCut(text_, sizeof text_, text);
}

void xWatch::getMessage(char* buffer, int size) const
{
    if (text_[0])
        copyCut(buffer, size, text_);
    else
        loadResourceStringInto(messageNumber(), buffer, size);
}

void xWatch::showAsError() const
{
    char text[kExceptionBoxTextSize];
    getMessage(text, sizeof text);
    showBox(kErrorCaption, text);
}
