/*
 * Formats each diagnostic into one shared buffer, then hands it to the message list or, in a
 * temporary compile, throws it as xWatch. The public functions pick the position, severity and
 * switch and pass their arguments on to a va_list worker for warnings, errors or fatal errors. The
 * warning and error workers first ask construct recovery whether the message is a cascade; the
 * fatal one does not ask, and it leaves by exception unless errors are already suppressed.
 */
#include "compcore/input/cursor_diagnostics.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/exceptions.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/construct_recovery.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <cstdio>

namespace {

constexpr const char* kSourceName = "compcore\\input\\cc_in";
constexpr unsigned kBufferTooLargeText = 463;

// The one shared buffer the diagnostics are formatted into.
char gDiagnosticText[kDiagnosticTextSize];

void formatText(const char* format, va_list arguments)
{
    std::vsnprintf(gDiagnosticText, sizeof gDiagnosticText, format, arguments);
}

// A temporary compile counts the diagnostic and ends at once with its
// message part (the text before the first BEL BEL pair).
[[noreturn]] void throwWatch(int32_t line)
{
    // reportError is not called on this path, so the error count is raised here, for a warning as
    // well.
    ++gErrorCount;
    char message[kSplitLimit + 1];
    splitMessageText(gDiagnosticText, message, nullptr);
    throw xWatch(message, kSourceName, line);
}

void reportWarningAtV(int severity, uint16_t shown, int line, int column, const char* format, va_list arguments)
{
    // A held warning leaves no trace, while a held error is still counted (see reportErrorAtV).
    if (!gDiagnosticsEnabled || holdsMessages())
        return;
    formatText(format, arguments);
    if (!shown)
        return;
    if (gTempCompileMode)
        throwWatch(__LINE__);
    // The finished text goes in as an argument of "%s", so a percent sign in it is not read as a
    // conversion again.
    reportWarning(severity, line, column, "%s", gDiagnosticText);
}

void reportWarningV(int severity, uint16_t shown, const char* format, va_list arguments)
{
    reportWarningAtV(severity, shown, messageLine(), messageColumn(), format, arguments);
}

void reportErrorAtV(int line, int column, const char* format, va_list arguments)
{
    if (!gDiagnosticsEnabled)
        return;
    // Set before the cascade test, so a held error marks the expression as failed too.
    gErrorSeen = 1;
    if (holdsMessages()) {
        ++gErrorCount;
        return;
    }
    formatText(format, arguments);
    if (gTempCompileMode)
        throwWatch(__LINE__);
    // A nonzero result means that the list takes no more messages, and the compile ends here.
    if (reportError(line, column, "%s", gDiagnosticText))
        throw xCCErrOvflo(kSourceName, __LINE__);
    // Must follow the listing: from here on holdsMessages() holds back the rest of the open
    // construct.
    noteErrorListed();
}

}  // namespace

void reportErrorAtCursor(const char* format, ...)
{
    // Returns before va_start, so no va_end is owed.
    if (!gDiagnosticsEnabled)
        return;
    va_list arguments;
    va_start(arguments, format);
    reportErrorAtV(messageLine(), messageColumn(), format, arguments);
    va_end(arguments);
}

void reportErrorAt(int line, int column, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    reportErrorAtV(line, column, format, arguments);
    va_end(arguments);
}

void reportSeriousWarning(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    reportWarningV(1, gShowSeriousWarnings, format, arguments);
    va_end(arguments);
}

void reportTrivialWarning(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    reportWarningV(0, gShowTrivialWarnings, format, arguments);
    va_end(arguments);
}

void reportSeriousWarningAt(int line, int column, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    reportWarningAtV(1, gShowSeriousWarnings, line, column, format, arguments);
    va_end(arguments);
}

void reportTrivialWarningAt(int line, int column, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    reportWarningAtV(0, gShowTrivialWarnings, line, column, format, arguments);
    va_end(arguments);
}

void reportFatalAtV(int line, int column, const char* format, va_list arguments)
{
    // The one way this function returns; callers must not count on it to throw.
    if (gSuppressErrors)
        return;
    formatText(format, arguments);
    if (gTempCompileMode) {
        // throwWatch does not return, so the suppression has to be set first.
        gSuppressErrors = 1;
        throwWatch(__LINE__);
    }
    reportError(line, column, "%s", gDiagnosticText);
    gSuppressErrors = 1;
    throw xCCErrOvflo(kSourceName, __LINE__);
}

void reportFatalAt(int line, int column, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    reportFatalAtV(line, column, format, arguments);
    va_end(arguments);
}

void reportFatalAtCursor(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    reportFatalAtV(messageLine(), messageColumn(), format, arguments);
    va_end(arguments);
}

void formatNumberedText(char* buffer, int size, unsigned number, ...)
{
    // A local buffer for the format leaves the shared diagnostic text untouched. The arguments
    // must fit the conversions in the loaded text, which the compiler cannot check.
    char format[kDiagnosticTextSize];
    loadResourceStringInto(number, format, sizeof format);
    va_list arguments;
    va_start(arguments, number);
    std::vsnprintf(buffer, static_cast<size_t>(size), format, arguments);
    va_end(arguments);
}

void reportBufferOverflow()
{
    reportFatalAtCursor("%s", loadResourceString(kBufferTooLargeText));
    // Errors were suppressed: an earlier fatal error has already ended the
    // compile. The buffer must not be written past its storage either way.
    throw xCCErrOvflo(kSourceName, __LINE__);
}

void reportBufferAllocationFailure()
{
    // Throws without formatting or listing a message.
    throw xNoMem(kSourceName, __LINE__);
}
