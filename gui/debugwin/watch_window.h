// The watch window: one line per watch of the debug editor's source
// (expression, type and value) after every stop, and the dialog that adds,
// deletes and evaluates watch expressions.
#pragma once

#include "compcore/base/addr24.h"
#include "gui/debugwin/stop_block.h"
#include "gui/textstore/watch_format.h"
#include "gui/textwin/vrxcirc.h"
#include "platform/owl/dialog.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

class cWatchList;
class SourceWatchLists;

// Set when the dialog evaluated a new expression once: the next refresh
// shows its value and then removes it.
extern bool gWatchEvaluateOnce;

constexpr std::uint32_t kWatchWindowHelpContext = 0x2000300;
constexpr std::uint32_t kWatchDialogHelpContext = 0x1000500;
// The lines a refresh shows at most, and their width.
constexpr int kWatchWindowRows = 100;
constexpr int kWatchLineWidth = 80;

// Where watch `index`'s code started, for giving its room back: the target's
// record when it points into the watch code area, else where the area stood
// before that watch was compiled.
ADDR24 watchCodeLocation(const cWatchList& watches, int index);

class cTextWatch : public cTextCircular {
public:
    // When the target runs watches and the link is open: the target's
    // watches and the watch code area are emptied, the debug editor's watch
    // list is cut to the target's maximum and compiled again, and the target
    // is asked for watch results at every stop.
    explicit cTextWatch(TWindow* parent);

    void applyDisplayOptions() override;
    // Deletes every watch of both lists and of the target, then blanks the
    // window.
    void clear() override;
    void appendLine(const char* text) override;
    // The target stops sending watch results.
    bool CanClose() override;
    // The execution header, then a line for each of the first 100 watches,
    // in columns that show every value inside the window's width where they
    // can (and follow the width whenever it changes: every watch line the
    // window holds is laid out again); a watch evaluated once goes after its
    // line. A refresh at the stop
    // the last block was shown for (the watches run again, or added to)
    // writes that block again, unless it holds the answer of a watch
    // evaluated once: every answer the window gave stays.
    void refresh(ADDR24 pc);
    // The watch dialog with the expression as its first text.
    void watchDialog(const char* initialText);
    // The target runs every watch and sends the results.
    void runWatches();

protected:
    const TResponseTable& GetResponseTable() const override;

private:
    void cmHelp();
    LRESULT onWatchSize(WPARAM, LPARAM);
    // The whole columns the window shows; 0 before it has a size.
    int visibleColumns();
    // Every watch line the window holds, in the columns its width and all
    // their texts call for; only the lines that change are written.
    void layOutWatchLines();
    // The texts of each line the window holds (none for a header line), kept
    // in step with the lines, so that the lines can be laid out again.
    void keepLineTextsInStep();

    StopBlock block_;
    std::deque<std::optional<WatchTexts>> lineTexts_;
    // The texts of the line being appended, when it is a watch's.
    const WatchTexts* appending_ = nullptr;
    int laidOutColumns_ = -1;
};

// The dialog on "DIALOG_WEXPR". It ends with 0 (Cancel), 2 (OK without a
// text) or 3 (OK with a text, then in text()).
class cDlgWatch : public TDialog {
public:
    cDlgWatch(TWindow* parent, SourceWatchLists& lists, const char* initialText, int maxWatches);
    const std::string& text() const { return text_; }
    // Whether Add or Delete changed the watch list while the dialog was open.
    bool listChanged() const { return listChanged_; }

protected:
    void SetupWindow() override;
    const TResponseTable& GetResponseTable() const override;

private:
    void cmAdd();
    void cmDelete();
    void cmOk();
    void cmCancel();
    void cmHelp();
    void textChanged();
    void selectionChanged();
    void listSelected();
    std::string fieldText() const;
    // Add enabled or not; the default button (Return) follows it.
    void enableAdd(bool enable);
    void enableDelete();
    // The box when the watch list holds the maximum; true when it does.
    bool refuseWhenFull();
    // The focus to the expression field, its text selected.
    void focusExpression();

    SourceWatchLists& lists_;
    std::string text_;
    int maxWatches_;
    bool listChanged_ = false;
};
