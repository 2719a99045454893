// cTextEdit: the source editor window. Keys and characters become changes
// (undo groups, insert and overwrite, automatic indent, trailing blanks,
// double-byte input); the windows on one file buffer form a ring of views
// that repaint together; every editor over a file is on gEditorWindows.
#pragma once

#include "compcore/input/source_editors.h"
#include "gui/textstore/vrxfile.h"
#include "gui/textwin/vrxview.h"

#include <windows.h>
#include <commdlg.h>

#include <cstdint>
#include <ostream>

class cTextEdit : public cTextViewer {
public:
    // The editor over the named file's buffer (null: a new untitled one):
    // joins the ring of an editor already showing that file, else loads it
    // (an xFileOpen from the load leaves the constructor).
    cTextEdit(TWindow* parent, const char* fileName);
    // An editor over a given line buffer (joins the ring of an editor on it;
    // not on gEditorWindows).
    cTextEdit(TWindow* parent, cBufLine* buffer, DisplayKind kind);
    // Leaves the ring and the list; the last view destroys the buffer.
    ~cTextEdit() override;

    void applyDisplayOptions() override;
    void cut() override;
    void paste() override;
    void onCursorMoved() override;
    void textChanged(int32_t from, int32_t oldEnd, int32_t newEnd, int32_t repaintEnd) override;

    const char* fileName() const;
    // The file's text this window shows (null for a given line buffer).
    const cBufFile* fileBuffer() const { return file_; }
    bool isUntitled() const;
    bool isModified() const;
    bool isOverwrite() const { return overwrite_ != 0; }
    int editMode() const { return editMode_; }
    SourceWatchLists& watchLists();
    // Each line followed by "\n"; the line count (-1 when a line cannot be
    // read).
    int writeTo(std::ostream& out);
    // Saves over the buffer's own file; a failure shows 129 unless the
    // buffer has told the user already. An untitled buffer goes to saveAs.
    bool save();
    bool saveAs();
    // The file read again into the text (every window of it follows), the
    // marks on the old text cleared; false when the file cannot be read
    // whole (the text is then kept if the file did not open at all).
    bool reloadFromDisk();
    // 0 normal, 1 error, 2 debug (read-only).
    void setEditMode(int mode);
    // A change asked of a read-only text (undo, redo, Replace) is refused
    // as a typed key is, the hint included: true when it was refused.
    bool refuseWhenReadOnly();

    // The editor as the compiler reads it (unsaved text included).
    SourceEditorView& sourceView() { return sourceView_; }

    // The views of this buffer and the list of editors.
    cTextEdit* nextView() const { return ringNext_; }
    cTextEdit* nextEditor() const { return listNext_; }

protected:
    void SetupWindow() override;
    const TResponseTable& GetResponseTable() const override;
    LRESULT onChar(WPARAM, LPARAM);
    LRESULT onEditKeyDown(WPARAM, LPARAM);
    LRESULT onSysColorChange(WPARAM, LPARAM);
    void cmReplace();
    void cmHelp();
    // The debugger's breakpoint commands (67, 68, 75) and their enablers.
    void cmToggleBreakpoint();
    void cmToggleHardBreakpoint();
    void cmClearBreakpoints();
    void ceDebugging(TCommandEnabler& enabler);
    void ceBreakpointsSet(TCommandEnabler& enabler);

private:
    enum EditKind : int32_t { kNoEdit = 0, kInserting = 1, kDeleting = 2 };

    class SourceView : public SourceEditorView {
    public:
        explicit SourceView(cTextEdit& editor) : editor_(editor) {}
        uint16_t lineCount() const override { return static_cast<uint16_t>(editor_.lineCount()); }
        // The compiler copies what it gets: a missing line reads as empty.
        const char* lockLine(uint16_t line) override
        {
            const char* text = editor_.lockLine(line);
            return text ? text : "";
        }
        void unlockLine(uint16_t line) override { editor_.unlockLine(line); }
        const char* fileName() const override { return editor_.fileName(); }
        bool isModified() const override { return editor_.isModified(); }

    private:
        cTextEdit& editor_;
    };

    void typeCharacter(uint8_t c);
    void enter();
    void backspace();
    void deleteKey();
    // Starts an undo group unless the last edit was of the same kind.
    void startEdit(EditKind kind);
    void joinRing(cTextEdit* other);
    // The ring's read-only state and caret, for a view that joined it.
    void takeRingState(const cTextEdit& other);
    void leaveRing();
    // Another view changed the text from `from` to `oldEnd` into the text
    // from `from` to `newEnd` (negative: not known): the caret, anchor and
    // selection end follow the text they stood at.
    void followChange(int32_t from, int32_t oldEnd, int32_t newEnd);
    void setWritable(bool writable);
    // Save As onto the name of another open text, or of a source of the
    // program being debugged, is refused with a box that says why: true when
    // refused.
    bool refuseSaveOnto(const char* name);
    // A change refused while the text is read-only: a beep, and the host
    // tells the user why and how to edit again.
    void refuseEdit();
    // Runs a breakpoint toggle; a failure invalidates the BIOS, closes the
    // busy box, shows itself and ends debugging; a failure while reporting
    // is shown as an internal error at the given line.
    void runBreakpointCommand(void (cTextEdit::*action)(), int32_t reportLine);
    void toggleBreakpoint();
    void toggleHardBreakpoint();

    bool inBreakpointCommand_ = false;

    int32_t overwrite_ = 0;
    int32_t editMode_ = 0;
    cTextEdit* ringNext_;
    cTextEdit* ringPrev_;
    cTextEdit* listNext_ = nullptr;
    cTextEdit* listPrev_ = nullptr;
    uint8_t pendingLeadByte_ = 0;
    int32_t lastEditKind_ = kNoEdit;
    int lastCaretLine_ = 0;
    bool onList_ = false;
    cBufFile* file_ = nullptr;   // the buffer as a file buffer (null for a given line buffer)
    SourceView sourceView_{*this};
};

// The front of the list of editor windows.
extern cTextEdit* gEditorWindows;

// The save dialog the editor runs (GetSaveFileNameA by default); tests fill
// the name or cancel.
using SaveFileDialogFunction = BOOL (*)(OPENFILENAMEA* record);
SaveFileDialogFunction setSaveFileDialogFunction(SaveFileDialogFunction function);
// The one file-dialog record of Save As and the main window's open command.
extern OPENFILENAMEA gFileDialog;
// Prepares gFileDialog: filter text 21 (its last character separates), index
// 3, overwrite prompt, hidden read-only box, existing paths, the start folder.
void initSaveAsDialog();
