// cTextMessage: the compiler's messages of the last compile, one after the
// other, each in as many rows as it needs at the window's width, with
// one current message whose source line the window marks in its editor and
// puts the caret on. It trims the list to the message limits with a summary
// row and keeps the messages on their lines while the compiled file is
// edited.
#pragma once

#include "gui/textwin/vrxcirc.h"

#include <cstdint>
#include <vector>

struct sError;
class cTextEdit;

class cTextMessage : public cTextCircular {
public:
    static constexpr uint32_t kRowWidth = 180;

    explicit cTextMessage(TWindow* parent);
    ~cTextMessage() override;

    void applyDisplayOptions() override;
    // Takes the marks off the editors (the execution point gets its colour
    // back while stopped); always allows the close.
    bool CanClose() override;

    // Lists the messages again and makes the first one current.
    void reload();
    // Lists the messages (trimmed) and colours the current row.
    void fill();
    // Marks the current row, puts the current editor's caret on its message.
    void showCurrent();
    // Commands 45 and 44: the next and previous message, wrapping round.
    void nextMessage();
    void previousMessage();
    // F1 and command 123: the current message's detail text in a box.
    void showHelp();
    // The editor of the current message's file (the file opened when no
    // editor shows it); else the debug editor; null without either.
    cTextEdit* editorForCurrent();

    // Forgets the current and the previous editor.
    void clearEditors();
    // A text window is going: it is no longer an editor of the messages.
    void forgetEditor(const cTextDisplay* window);
    // The compiler empties its list: no message is current.
    void resetCurrent() { current_ = nullptr; }
    // Set while the main window is in a debug mode: showing a message puts
    // the execution colour back.
    void setRestoreExecution(bool restore) { restoreExecution_ = restore; }
    bool restoreExecution() const { return restoreExecution_; }

    sError* currentMessage() const { return current_; }
    void setCurrentMessage(sError* message) { current_ = message; }
    cTextEdit* currentEditor() const { return currentEditor_; }

protected:
    void SetupWindow() override;
    const TResponseTable& GetResponseTable() const override;
    // A new width wraps the messages again.
    LRESULT onSizeMessage(WPARAM, LPARAM);
    LRESULT onLButtonDownMessage(WPARAM, LPARAM);
    LRESULT onLButtonDblClkMessage(WPARAM, LPARAM);
    LRESULT onKillFocusMessage(WPARAM, LPARAM);
    LRESULT onKeyDownMessage(WPARAM, LPARAM);
    void cmHelp();

private:
    // After the current message changed: its editor on top with the
    // message's line marked.
    void followToEditor(bool bringToTop, bool markBreakpoints, bool highlight);
    // The first row that shows the message; -1 when it has none (scrolled
    // out of the ring, or a message without text).
    int rowOf(const sError* entry) const;
    // The caret on the message's first row and its rows alone coloured.
    void markCurrentRow(const sError* entry);
    void highlightIn(cTextEdit& editor);
    // The columns a row of the window shows whole (at least a few, at most
    // a ring row's).
    int wrapColumns();
    // Lists the messages again when the window's width in columns changed.
    void rewrap();
    void rememberEditor();

    bool restoreExecution_ = false;
    // The messages the window lists at most ("Max Rows").
    int messageCapacity_;
    // The columns the rows were wrapped at; set while they are listed.
    int wrappedAt_ = 0;
    bool filling_ = false;
    sError* current_ = nullptr;
    // The message of each row, top first: a message takes as many rows as
    // its text needs at the window's width.
    std::vector<sError*> rowEntries_;
    cTextEdit* currentEditor_ = nullptr;
    cTextEdit* previousEditor_ = nullptr;
};

// Drops errors beyond "Max Errors" and warnings beyond the two warning
// limits from the compiler's list and appends a summary row when any went.
void trimMessages();
// While debugging, shows the execution point's file again (brought to the
// front unless `activate` is false); with the flag and the program stopped,
// colours the execution point there.
void restoreExecutionHighlight(bool restore, bool activate = true);
// The messages of the compiled file follow an edit that replaced the text
// from start to oldEnd by text ending at newEnd (text positions).
void shiftMessageLines(const char* fileName, int32_t start, int32_t oldEnd, int32_t newEnd);
// A text window is going: the message windows forget it as an editor.
void forgetMessageEditor(const cTextDisplay* window);
