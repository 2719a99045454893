// The compiler's message list (every error and warning of a compile with its
// position, file, text and help text), the list of the compile's source file
// names, and showMessage for progress lines and message boxes.
#pragma once

#include <cstdint>

// One entry of the message list; the message window walks and trims it.
struct sError {
    int16_t line;       // at least 1
    uint8_t column;     // at least 1; the low 8 bits of the given column
    uint8_t flags;      // bit 0: the current file's flag when the entry was made
    int16_t kind;       // 0 error, 1 trivial warning, 2 serious warning; negative: the window's own
    char* text;         // new[]-allocated, the whole message
    char* helpText;     // new[]-allocated
    char* file;         // new[]-allocated copy of the current file name; null when that was empty
    sError* next;
};

constexpr int16_t kErrorKind = 0;
constexpr int16_t kTrivialWarningKind = 1;
constexpr int16_t kSeriousWarningKind = 2;

constexpr int kSplitLimit = 1023;           // characters that splitMessageText takes
constexpr int kErrorTextLimit = kSplitLimit; // characters of an entry's text
constexpr int kFileNameLimit = 259;         // characters of a file name
constexpr int16_t kErrorListStop = 1000;    // entries after which errors are refused

// The help text of an entry that has none.
constexpr const char* kNoFurtherInformation = "No further information available.";

// The message state, shared with the message window.
struct ErrorState {
    sError* head;
    int16_t count;             // entries listed
    uint16_t warnings;         // warnings listed
    uint16_t seriousWarnings;  // serious warnings listed
    uint16_t trivialWarnings;  // trivial warnings listed
    uint16_t position;         // the message window's current position (its own)
    char* fileName;            // the current file name: a 260-byte buffer
    uint8_t fileFlag;          // the current file's flag
};
extern ErrorState gErrorState;

extern uint16_t gErrorCount;     // errors reported in the compile, listed or not
extern uint16_t gSuppressErrors; // non-zero: nothing is listed
extern uint32_t gForceErrors;    // non-zero: errors are listed past the 1000-entry stop

// One source file name of the compile. Other parts keep a record's address as
// the identity of the file that a symbol, span or map entry came from.
struct filenm_rec {
    char name[kFileNameLimit + 1];
    filenm_rec* next;
};
extern filenm_rec* gFirstFileRecord;    // the oldest record
extern filenm_rec* gCurrentFileRecord;  // the newest record: the current file

// Reports an error: 0 when listed, 1 when refused (the list is full or
// diagnostics are suppressed). Throws xWatch in watch-compile mode.
int reportError(int line, int column, const char* format, ...)
    __attribute__((format(gnu_printf, 3, 4)));

// Reports a warning (severity 0 trivial, else serious): 1 when refused because
// the list is full or diagnostics are suppressed, else 0 (also when dropped at
// the warning cap). Throws xWatch in watch-compile mode.
int reportWarning(int severity, int line, int column, const char* format, ...)
    __attribute__((format(gnu_printf, 4, 5)));

// Builds an entry of the given kind for the current file and links it in; 0.
int addErrorEntry(int kind, int line, int column, const char* format, ...)
    __attribute__((format(gnu_printf, 4, 5)));

// Links an entry into the list in line and column order within its file;
// entries of one place keep the order they were reported in (a cause first).
void insertErrorEntry(sError* entry);

// Splits a text at its first pair of BEL characters into the message (up to
// 1023 characters; the buffer must hold 1024) and, when help is given, the
// help text (same size). Returns the number of source characters taken.
int splitMessageText(const char* source, char* message, char* help);

// Resets the message window's current entry when there is a message window:
// the shell installs it (null: no window to reset).
using MessageWindowResetHook = void (*)();
extern MessageWindowResetHook gMessageWindowResetHook;

// Empties the list and its counters and makes text 739 the current file.
void clearErrorList();
void resetErrorList();

// Bit 0: the list holds entries; bit 1: some entry is an error.
int getErrorStatus();

// Makes a name (text 739 when null) the current file of the messages.
void setErrorFile(const char* name, uint8_t flag);

// The current file of the messages switched for one report (text 739 for a
// null or empty name) and put back on every path.
class MessageFileSwitch {
public:
    explicit MessageFileSwitch(const char* name);
    ~MessageFileSwitch();
    MessageFileSwitch(const MessageFileSwitch&) = delete;
    MessageFileSwitch& operator=(const MessageFileSwitch&) = delete;

private:
    char saved_[kFileNameLimit + 1];
};

// Appends a file name record and makes it the current file record.
void rememberFile(const char* name);

// Frees every file name record.
void clearFileList();

// The current file name of the messages.
const char* getErrorFileName();
// The file name of a path without its folder: name and extension.
const char* withoutFolder(const char* path);

// Formats a line; shows it in a message box when asBox's low byte is non-zero,
// otherwise hands it to the busy box.
void showMessage(int asBox, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));

// Ends the quiet mode in which showMessage shows nothing. No part of the
// compiler enters that mode, so there is nothing to end.
void allowMessages();
