// STAND-INS until the watch lists, the text windows and the editor are built:
// the watch lists a file buffer owns and their load and save (they keep
// nothing and touch no file); the text window base cTextDisplay and the
// editor window cTextEdit with only what the frames and the main window
// call. The later work replaces this unit.
#pragma once

#include "platform/owl/window.h"

#include <cstdint>
#include <string>

class SourceWatchLists {
public:
    bool isEmpty() const { return true; }
    void assign(const SourceWatchLists&) {}
};

// Appends the watches stored for the source to its lists.
void loadSourceWatches(const char* sourcePath, SourceWatchLists& lists);
// Replaces the stored watches of the source with its lists.
void saveSourceWatches(const char* sourcePath, const SourceWatchLists& lists);

// ---- Text windows: colour ranges, display base, painting and fonts, ring
// ---- window. A window that shows lines, with a caret and a selection; text
// ---- positions keep the line in the high 16 bits and the column in the low.
class cTextDisplay : public TWindow {
public:
    // Style 0: child, visible, both scroll bars, group and tab stop.
    explicit cTextDisplay(TWindow* parent, uint32_t style = 0);
    ~cTextDisplay() override;

    virtual void copy();
    virtual void cut();
    virtual void paste();
    virtual void undo();
    virtual void redo();
    // The line's text until unlockLine; null for a missing line.
    virtual const char* lockLine(uint16_t line);
    virtual void unlockLine(uint16_t line);
    virtual uint16_t lineCount();

    uint32_t getCursor() const { return caret_; }
    int setCursor(uint32_t position);
    // Selects from one position to the other, the caret at the second.
    int setSelection(uint32_t from, uint32_t to);
    void clearSelection();
    uint32_t selectionAnchor() const { return anchor_; }
    uint32_t selectionEnd() const { return selEnd_; }
    // The identifier under or just before the position; empty: none.
    std::string wordAt(uint32_t position);
    // The first visible text line.
    uint16_t firstVisibleLine() const { return top_; }
    int32_t cellWidth() const { return cellWidth_; }
    int32_t cellHeight() const { return cellHeight_; }
    void clearColorRanges(bool repaint);

protected:
    void SetupWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    uint32_t caret_ = 0;
    uint32_t anchor_ = 0;
    uint32_t selEnd_ = 0;
    uint16_t top_ = 0;
    int32_t cellWidth_ = 8;
    int32_t cellHeight_ = 16;
};

// ---- Text viewer, editor window and find, replace and go-to: the source
// ---- editor over a file buffer. Typed characters go into the caret line.
class cBufFile;
class cTextEdit : public cTextDisplay {
public:
    // Over the file's buffer; null: a new untitled buffer.
    cTextEdit(TWindow* parent, const char* fileName);
    ~cTextEdit() override;

    void undo() override;
    void redo() override;
    const char* lockLine(uint16_t line) override;
    void unlockLine(uint16_t line) override;
    uint16_t lineCount() override;

    const char* fileName() const;
    bool isUntitled() const;
    bool isModified() const;
    bool isOverwrite() const { return overwrite_ != 0; }
    // 0 normal, 1 error, 2 debug (read-only).
    void setEditMode(int mode) { editMode_ = mode; }
    int editMode() const { return editMode_; }
    bool isReadOnly() const { return editMode_ == 2; }
    // Saves over the file (an untitled buffer asks for a name); false when
    // nothing was saved.
    bool save();
    bool saveAs();
    void findDialog();

    // How often undo, redo and find ran (for the frames' tests).
    int undoCount() const { return undos_; }
    int redoCount() const { return redos_; }
    int findCount() const { return finds_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    cBufFile* buffer_;
    int32_t overwrite_ = 0;
    int32_t editMode_ = 0;
    int undos_ = 0;
    int redos_ = 0;
    int finds_ = 0;
};
