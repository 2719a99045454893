// Diagnostics reported at the source cursor's line and column: errors,
// serious and trivial warnings and fatal errors, with the switches that
// silence them and the watch-compile rule that throws them instead.
#pragma once

#include <cstdarg>

// Bytes of the shared buffer every diagnostic is formatted into (cut to fit).
constexpr int kDiagnosticTextSize = 1024;

// An error at the cursor (nothing while gDiagnosticsEnabled is 0); throws
// xCCErrOvflo when the message list refuses it, xWatch in a temporary compile.
void reportErrorAtCursor(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
// The same error at a given source position (a token the cursor has left).
void reportErrorAt(int line, int column, const char* format, ...) __attribute__((format(gnu_printf, 3, 4)));
// Warnings of severity 1 and 0 at the cursor, each shown only when its switch is set.
void reportSeriousWarning(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void reportTrivialWarning(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
// The same warnings at a given source position (a token the cursor has left).
void reportSeriousWarningAt(int line, int column, const char* format, ...)
    __attribute__((format(gnu_printf, 3, 4)));
void reportTrivialWarningAt(int line, int column, const char* format, ...)
    __attribute__((format(gnu_printf, 3, 4)));
// A fatal error at the cursor: reportFatalAt at the cursor's position.
void reportFatalAtCursor(const char* format, ...)
    __attribute__((format(gnu_printf, 1, 2)));
// A fatal error at the given position. Does nothing while errors are
// suppressed (a fatal error already ended the compile); otherwise lists it,
// suppresses every later diagnostic and throws xCCErrOvflo (xWatch in a
// temporary compile).
void reportFatalAt(int line, int column, const char* format, ...)
    __attribute__((format(gnu_printf, 3, 4)));
void reportFatalAtV(int line, int column, const char* format, va_list arguments);

// The text of a numbered message formatted with the arguments, cut to the
// buffer; used wherever a numbered text takes arguments.
void formatNumberedText(char* buffer, int size, unsigned number, ...);
