// The function lookup dialog: the description of one library function, its
// parameters one at a time with an argument editor, and on OK the complete
// call in place of the name (and of the call's old arguments) in the editor
// it was opened from, in one undo group.
#pragma once

#include "gui/textwin/vrxcirc.h"
#include "gui/textwin/vrxedit.h"
#include "platform/owl/controls.h"
#include "platform/owl/dialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QModEntry;
class FuncDescription;
class cDlgFuncIns;

constexpr uint32_t kFuncInsHelpContext = 0x2000100;

// ---- The description block.

// The most a block's text holds (the buffer less its terminating zero).
constexpr size_t kDescriptionTextLimit = 0x3FFF - 1;

// A description block as the dialog shows it: the text the parser reads
// (the first line with a CR LF, every later line with two line feeds) and
// the description pane's lines (without their line ends).
struct DescriptionBlock {
    std::string text;
    std::vector<std::string> paneLines;
};

// Reads the entry's block from its library (plain or enciphered), from the
// first non-empty line up to the line that closes the comment, which is left
// out. Lines may end in CR LF, LF or nothing; the text is cut at
// kDescriptionTextLimit and the block at the end of the file. A library that
// cannot be opened raises xFileOpen (5023).
DescriptionBlock readDescriptionBlock(const QModEntry* entry);

// ---- The call.

// An argument keeps at most this many characters.
constexpr size_t kArgumentLimit = 1023;
// The joined arguments of a call hold at most this many characters.
constexpr size_t kCallArgumentsLimit = 4095;

// name(a,b,...): the arguments up to the first empty one, joined by commas
// without blanks; name() without arguments.
std::string buildCallText(const std::string& name, const std::vector<std::string>& arguments);

// ---- The panes.

// A ring pane in the lookup window's font and colours, with both scroll bars
// or none. A pane with scroll bars wraps its lines at its width (again when
// it is resized), so that a description reads whole.
class cHelpDisp : public cTextCircular {
public:
    cHelpDisp(TWindow* parent, uint32_t rows, uint32_t width, bool scrollBars);

    void applyDisplayOptions() override;
    void unlockLine(int) override {}
    void onCursorMoved() override {}
    void updateScrollRange() override;
    // Shows the text: a row for every line, a new row at every line feed; a
    // wrapping pane shows the text's paragraphs (joinParagraphs), each cut
    // into rows at the pane's right edge.
    void setText(const std::string& text);
    // The lines joined with line feeds, trailing empty lines left out; a
    // wrapped line counts as one.
    std::string text();

protected:
    void SetupWindow() override;
    const TResponseTable& GetResponseTable() const override;

private:
    // The characters that fit across the pane; 0 before it has a font.
    int visibleColumns() const;
    // Puts the lines into the rows again, wrapped at the visible columns.
    void layOutLines();
    LRESULT onSizeWrapped(WPARAM wParam, LPARAM lParam);

    bool scrollBars_;
    std::vector<std::string> lines_;
    int laidOutColumns_ = -1;
};

// The rows a line takes in a pane of the given columns: cut after the last
// blank that fits (the blank itself left out), or at the columns when no
// blank fits. An empty line takes one empty row; no columns: the line whole.
std::vector<std::string> wrapLine(const std::string& line, int columns);

// The line with each tab replaced by the blanks up to the next tab stop
// (every `tabWidth` columns), as the panes show it.
std::string expandTabs(const std::string& line, int tabWidth);

// A description's lines as paragraphs: the file's line breaks inside a
// paragraph joined with a blank. A paragraph ends at an empty line, and a
// section keyword starts a new one; an indented line, or one laid out in
// columns (a tab or a run of three blanks in its text), stands alone as the
// file has it.
std::vector<std::string> joinParagraphs(const std::vector<std::string>& lines);

// The rows of one paragraph or kept line in a pane of the given columns:
// tabs expanded to their stops, cut at blanks; an indented line's further
// rows keep its indentation.
std::vector<std::string> layOutParagraph(const std::string& line, int columns, int tabWidth);

// The argument editor: an editor over a line buffer of its own whose cut and
// paste are always allowed; a character the dialog manager asks about is
// typed here at once (gFuncInsCharTaken).
class cHelpView : public cTextEdit {
public:
    explicit cHelpView(TWindow* parent);

    void cut() override;
    void paste() override;
    // The lines joined with line feeds.
    std::string text();
    // Replaces the whole text.
    void setText(const std::string& text);

protected:
    const TResponseTable& GetResponseTable() const override;
    LRESULT onGetDlgCode(WPARAM, LPARAM);
};

// The scroll bar that steps through the parameters (opposite to its thumb).
class ParamScroller : public TScrollBar {
public:
    ParamScroller(cDlgFuncIns& dialog, int x, int y, int w, int h);
    int DeltaPos(int delta) override;

private:
    cDlgFuncIns& dialog_;
};

// A radio button that tells the dialog when it is clicked.
class MyRadioButton : public TRadioButton {
public:
    MyRadioButton(cDlgFuncIns& dialog, uint32_t id);

protected:
    const TResponseTable& GetResponseTable() const override;
    void bnClicked();

private:
    cDlgFuncIns& dialog_;
};

// ---- The dialog.

class cDlgFuncIns : public TDialog {
public:
    // Opened on the entry for the name (cut at its first blank, so that a
    // browse selection "name in library" serves); insertBarred: the calling
    // window is not an editor; caret: the editor position or -1. Callers
    // then Create and Show it.
    cDlgFuncIns(TWindow* parent, QModEntry* entry, const char* name, bool insertBarred, int32_t caret);
    ~cDlgFuncIns() override;

    // Steps to another parameter (the scroller's move, -1 next, +1 back);
    // false when it does not move.
    bool stepParameter(int delta);
    // A radio button was clicked: description or insert mode.
    void onModeChanged();

    // ---- What tests look at.
    const std::string& functionName() const { return funcName_; }
    const FuncDescription* description() const { return funcDesc_.get(); }
    const std::vector<std::string>& arguments() const { return argList_; }
    int32_t callStart() const { return callStart_; }
    int32_t callEnd() const { return callEnd_; }
    int parameterIndex() const { return index_; }
    bool insertOff() const { return insertOff_ != 0; }
    const std::string& callText() const { return callText_; }
    cHelpDisp* descPane() const { return descPane_; }
    cHelpDisp* paramDescPane() const { return paramDescPane_; }
    cHelpView* argEditor() const { return argEditor_; }
    cHelpDisp* paramNamePane() const { return paramNamePane_; }
    cHelpDisp* paramTypePane() const { return paramTypePane_; }
    cHelpDisp* paramNumberPane() const { return paramNumberPane_; }
    ParamScroller* scroller() const { return scroller_; }

protected:
    void SetupWindow() override;
    void CleanupWindow() override;
    bool CanClose() override;
    bool PreProcessMsg(MSG& message) override;
    bool IdleAction(long idleCount) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const TResponseTable& GetResponseTable() const override;

    void cmPrint();
    void cmHelp();
    void cmBrowse();
    void cmUndo();
    void cmRedo();
    void ceFocused(TCommandEnabler& enabler);
    LRESULT onSysColorChange(WPARAM, LPARAM);

private:
    void createPanes();
    void readBlock();
    void initArguments();
    void extractCallArguments(cTextViewer& editor);
    void showParameter(int index);
    void showInsertPanes(bool show);
    void layoutPanes();
    // The window given as parent while it still lives, else null.
    TWindow* liveParent() const;
    bool isDescriptionMode() const;

    QModEntry* libraryEntry_;
    MyRadioButton* descModeRadio_;
    MyRadioButton* insertModeRadio_;
    ParamScroller* scroller_ = nullptr;
    std::unique_ptr<FuncDescription> funcDesc_;
    std::vector<std::string> argList_;
    cHelpDisp* paramDescPane_ = nullptr;
    cHelpDisp* descPane_ = nullptr;
    cHelpView* argEditor_ = nullptr;
    cHelpDisp* paramNamePane_ = nullptr;
    cHelpDisp* paramTypePane_ = nullptr;
    cHelpDisp* paramNumberPane_ = nullptr;
    std::string callText_;
    std::string blockText_;
    std::string funcName_;
    std::string caption_;
    uint8_t insertOff_ = 1;
    uint8_t insertBarred_;
    TRect clientRect_;
    int32_t caretPos_;
    int32_t callStart_ = -1;
    int32_t callEnd_ = -1;
    int index_ = 1;
    TWindow* parentWindow_;
    HWND parentHandle_;
};

// The lookup dialog set up last (cleared when that dialog goes).
extern cDlgFuncIns* gFuncInsDialog;
// Set while a character the argument editor typed on the dialog manager's
// question is still to come as WM_CHAR (which the dialog then swallows).
extern int16_t gFuncInsCharTaken;

// Creates and shows a lookup dialog on the entry found for the name; no
// call is inserted when the window bars insertion (readOnly).
void openFunctionLookup(TWindow* parent, QModEntry* entry, const char* name, bool readOnly, uint32_t caret);
