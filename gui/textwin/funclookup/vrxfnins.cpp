// The function lookup dialog, its panes, the reading of a description block
// and of the arguments of a call written in the editor.
#include "gui/textwin/funclookup/vrxfnins.h"

#include "compcore/base/disk_path.h"
#include "compcore/base/exceptions.h"
#include "compcore/input/char_class.h"
#include "compcore/input/encrypted_reader.h"
#include "compcore/input/lib_master.h"
#include "gui/textstore/buffer_notice.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/funclookup/browse_dialog.h"
#include "gui/textwin/funclookup/function_description.h"
#include "gui/textwin/text_cells.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/window_settings.h"
#include "platform/owl/application.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The lookup dialog set up last. Closing a dialog clears it only when it still points to that
// dialog, so an older one cannot wipe out a newer one.
cDlgFuncIns* gFuncInsDialog = nullptr;
// Set by the argument editor when it has typed a character during WM_GETDLGCODE, and cleared by
// PreProcessMsg, which then drops the same WM_CHAR.
int16_t gFuncInsCharTaken = 0;

namespace {

constexpr const char* kSourceName = "gui\\common\\vrxfnins";
constexpr const char* kTemplate = "DIALOG_FNCINS";
constexpr const char* kAccelerators = "FUNCINS_ACC";

// Texts.
constexpr uint32_t kCaptionText = 901;
constexpr uint32_t kTooManyArgumentsText = 715;
constexpr uint32_t kWarningCaption = 5001;
constexpr uint32_t kCannotOpenText = 5023;

// Controls.
constexpr uint32_t kDescModeRadio = 103;
constexpr uint32_t kInsertModeRadio = 104;
constexpr uint32_t kBrowseButton = 46;
constexpr uint32_t kScroller = 107;
constexpr uint32_t kHelpButton = 123;
constexpr uint32_t kPrintButton = 24337;
constexpr uint32_t kUndoCommand = 34;
constexpr uint32_t kRedoCommand = 35;
// Posted to the main window as the dialog goes (no window answers it).
constexpr UINT kLookupClosedMessage = 2014;
// The placeholders the panes take the places of.
constexpr int kDescPlace = 113;
constexpr int kParamDescPlace = 105;
constexpr int kArgumentPlace = 110;
constexpr int kTypePlace = 109;
constexpr int kNumberPlace = 106;
constexpr int kNamePlace = 108;
// The captions of the insert mode's panes, shown with them.
constexpr int kInsertModeLabels[] = {114, 115, 116, 117, 118};

// The description pane keeps 200 rows, the parameter description 100.
// Room for a whole description block wrapped in a narrow pane.
constexpr uint32_t kDescRows = 1024;
constexpr uint32_t kParamDescRows = 100;
constexpr uint32_t kWideRow = 128;
constexpr uint32_t kFieldRow = 32;
constexpr uint32_t kNumberRow = 4;
// Lines of a library read at a time.
constexpr int kLibraryLineSize = 512;
// The gap above the parameter row in insert mode (pixels).
constexpr int kParameterRowGap = 17;
// A variadic function takes this many arguments past its parameters.
constexpr int kExtraVariadicArguments = 50;

// The language library, which holds the dialog template and accelerators.
TModule* languageModule()
{
    // Rebuilt when the resource module handle has changed, so a pointer returned earlier does not
    // outlast such a change.
    static std::unique_ptr<TModule> module;
    if (!module || module->GetHandle() != gResourceModuleHandle)
        module = std::make_unique<TModule>(gResourceModuleHandle);
    return module.get();
}

HACCEL lookupAccelerators()
{
    return gResourceModuleHandle ? LoadAcceleratorsA(gResourceModuleHandle, kAccelerators) : nullptr;
}

bool hasVisibleText(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return !hasCharClass(c, kBlankOrLineEnd); });
}

// The line without the CR and LF it ends in.
std::string withoutLineEnd(const char* line)
{
    size_t length = std::strlen(line);
    // Removes any mix of CR and LF at the end, since the files are read in binary mode and keep
    // their CR.
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        --length;
    return std::string(line, length);
}

// One library's lines from a position on, plain or deciphered.
class LibraryLines {
public:
    // The enciphered reader tries the file first; a negative handle means it did not take it, and
    // the file is then opened as plain text. When that fails too, xFileOpen is thrown.
    explicit LibraryLines(const char* path) : reader_(path)
    {
        if (reader_.handle() >= 0)
            return;
        // Binary mode keeps ftell and fseek in plain byte offsets, the unit in which the body's
        // start and end are compared.
        plain_ = std::fopen(diskPath(path), "rb");
        if (!plain_)
            throw xFileOpen(kCannotOpenText, path, kSourceName, 1014);
    }
    ~LibraryLines()
    {
        if (plain_)
            std::fclose(plain_);
    }
    // A copy would close the same FILE a second time.
    LibraryLines(const LibraryLines&) = delete;
    LibraryLines& operator=(const LibraryLines&) = delete;

    // The file's size (plain files; an enciphered one ends its lines itself).
    uint32_t size()
    {
        // Leaves a plain file positioned at its end, so a seek must follow before the next read.
        // UINT32_MAX stands for an unknown size and lets the caller's own end decide in std::min.
        if (!plain_ || std::fseek(plain_, 0, SEEK_END) != 0)
            return UINT32_MAX;
        const long size = std::ftell(plain_);
        return size < 0 ? UINT32_MAX : static_cast<uint32_t>(size);
    }
    bool seek(uint32_t position)
    {
        return plain_ ? std::fseek(plain_, static_cast<long>(position), SEEK_SET) == 0 : reader_.seek(position);
    }
    // The next line of at most 511 characters; false at the end.
    bool read(char (&line)[kLibraryLineSize])
    {
        // A line longer than the buffer arrives in pieces, the later ones through further calls.
        if (plain_)
            return std::fgets(line, kLibraryLineSize, plain_) != nullptr;
        return reader_.readLine(line, kLibraryLineSize) != nullptr;
    }
    uint32_t position() const
    {
        const long at = plain_ ? std::ftell(plain_) : reader_.tell();
        // A failed position reads as UINT32_MAX, which is at or past any end, so the loops that
        // compare against it stop.
        return at < 0 ? UINT32_MAX : static_cast<uint32_t>(at);
    }

private:
    TQnEncrypt reader_;
    FILE* plain_ = nullptr;
};

void appendLimited(std::string& text, const std::string& piece)
{
    // The piece that crosses the limit is cut to fit, and later ones are ignored.
    if (text.size() < kDescriptionTextLimit)
        text.append(piece, 0, kDescriptionTextLimit - text.size());
}

// The reader of a call's arguments in an editor, one character at a time.
class CallArgumentReader {
public:
    // No following position is known yet, so the first call of next() returns the character at the
    // start position itself and does not skip it.
    CallArgumentReader(cTextDisplay& display, uint32_t start) : display_(display), pos_(start) { loadLine(); }

    // The character at the position: 0 at the end of the text, a line feed
    // at the end of a line.
    char current() const
    {
        if (atEnd_)
            return 0;
        const size_t column = static_cast<size_t>(positionColumn(pos_));
        return column < line_.size() ? line_[column] : '\n';
    }
    // Moves to the next character (skipping blanks and line ends unless
    // raw) and returns it.
    char next(bool raw)
    {
        char c = 0;
        do {
            if (hasNext_) {
                // The end of the text shows when nextCharPos gave back the position it was asked
                // about; current() returns 0 from then on.
                atEnd_ = next_ == pos_;
                const bool newLine = positionLine(next_) != positionLine(pos_);
                pos_ = next_;
                if (newLine)
                    loadLine();
            }
            c = current();
            // Fetched in advance, as characterText() and following() need the position after the
            // current character.
            next_ = display_.nextCharPos(pos_);
            hasNext_ = true;
        } while (!raw && c != 0 && hasCharClass(c, kBlankOrLineEnd));
        return c;
    }
    // The bytes of the current character (a double-byte one whole).
    std::string characterText() const
    {
        const size_t column = static_cast<size_t>(positionColumn(pos_));
        if (column >= line_.size())
            return "\n";
        size_t length = 1;
        // The distance to the next position on the same line is the length of the character, 2 for
        // a double-byte one. At the end of the line the length stays 1.
        if (positionLine(next_) == positionLine(pos_) && static_cast<size_t>(positionColumn(next_)) > column)
            length = static_cast<size_t>(positionColumn(next_)) - column;
        return line_.substr(column, length);
    }
    uint32_t position() const { return pos_; }
    uint32_t following() const { return next_; }

private:
    void loadLine()
    {
        const int line = positionLine(pos_);
        const char* text = display_.lockLine(line);
        // The line is copied so that it can be unlocked at once; a line that cannot be locked
        // reads as empty.
        line_ = text ? text : "";
        display_.unlockLine(line);
    }

    cTextDisplay& display_;
    uint32_t pos_;
    uint32_t next_ = 0;
    bool hasNext_ = false;
    bool atEnd_ = false;
    std::string line_;
};

// The rectangle of a child window in its dialog's client coordinates.
TRect childRect(HWND dialog, HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    // A null source window means screen coordinates, and the count of 2 converts both corners of
    // the rectangle in one call.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

} // namespace

// ---- The description block.

DescriptionBlock readDescriptionBlock(const QModEntry* entry)
{
    const char* path = entry && entry->library ? entry->library->path.text() : "";
    if (!entry || !entry->library)
        throw xFileOpen(kCannotOpenText, path, kSourceName, 1014);
    LibraryLines lines(path);
    // The master's end is not trusted past the end of the file.
    const uint32_t end = std::min(entry->bodyEnd, lines.size());
    DescriptionBlock block;
    char line[kLibraryLineSize];
    // The seek has to come after lines.size() above, which moves the position of a plain file. A
    // failed seek gives an empty block.
    if (!lines.seek(entry->bodyStart))
        return block;
    // Empty lines before the name are passed over.
    do {
        if (lines.position() >= end || !lines.read(line))
            return block;
    } while (line[0] == '\r' || line[0] == '\n');
    block.paneLines.push_back(withoutLineEnd(line));
    // The name goes into the parser's text first, as the parser takes its first token for the
    // function's name.
    appendLimited(block.text, block.paneLines.back() + "\r\n");
    while (lines.position() < end && lines.read(line)) {
        // A line that reaches the end is dropped: with an end of 200, the line after which the
        // position is 200 goes into neither the pane nor the text.
        if (lines.position() >= end)
            break;   // the line that closes the comment
        block.paneLines.push_back(withoutLineEnd(line));
        appendLimited(block.text, block.paneLines.back() + "\n\n");
    }
    return block;
}

// ---- The call.

std::string buildCallText(const std::string& name, const std::vector<std::string>& arguments)
{
    std::string joined;
    for (const std::string& argument : arguments) {
        // The first empty argument ends the list, as nothing can be left out in the middle of a
        // call: "a", "" and "c" give "f(a)".
        if (argument.empty())
            break;
        const std::string piece = (joined.empty() ? "" : ",") + argument;
        // An argument that does not fit is left out whole together with those after it, so the
        // call never ends in half an argument. The limit counts the commas too.
        if (joined.size() + piece.size() > kCallArgumentsLimit)
            break;
        joined += piece;
    }
    return name + "(" + joined + ")";
}

// ---- cHelpDisp.

cHelpDisp::cHelpDisp(TWindow* parent, uint32_t rows, uint32_t width, bool scrollBars)
    : cTextCircular(parent, rows, width, 0,
                    WS_CHILD | WS_VISIBLE | WS_BORDER | (scrollBars ? WS_VSCROLL | WS_HSCROLL : 0)),
      scrollBars_(scrollBars)
{
    SetCursor(LoadCursor(nullptr, IDC_IBEAM));
    SetAccelerators(lookupAccelerators());
}

void cHelpDisp::SetupWindow()
{
    // The base class comes first, as the colours, the font and the scroll bars below are applied
    // to the window.
    cTextCircular::SetupWindow();
    applyDisplayOptions();
    ShowScrollBar(GetHandle(), SB_BOTH, scrollBars_ ? TRUE : FALSE);
}

void cHelpDisp::applyDisplayOptions()
{
    // Read from the shared settings on each call, so the handler of a system colour change can
    // simply call this again.
    const DisplayOptions& options = gDisplayOptions[kLibraryDisplay];
    setColors(options.foreground, options.background, options.selectionFg, options.selectionBg);
    setFont(options.font);
}

void cHelpDisp::updateScrollRange()
{
    if (scrollBars_)
        cTextCircular::updateScrollRange();
}

std::vector<std::string> wrapLine(const std::string& line, int columns)
{
    std::vector<std::string> rows;
    // Without a positive width the line stays whole; this is how the field panes get their text
    // unwrapped.
    if (columns <= 0) {
        rows.push_back(line);
        return rows;
    }
    const size_t width = static_cast<size_t>(columns);
    size_t start = 0;
    // At a width of 9, "the quick fox" finds the blank at index 9, just after the full row, and
    // gives "the quick" and "fox". The blank at the break is dropped.
    while (line.size() - start > width) {
        // The last blank that fits, or the one just after the full row.
        const size_t blank = line.rfind(' ', start + width);
        // A blank at start itself would give an empty row, so it does not count; a word longer
        // than the row is then split at the width.
        if (blank != std::string::npos && blank > start) {
            rows.push_back(line.substr(start, blank - start));
            start = blank + 1;
        } else {
            rows.push_back(line.substr(start, width));
            start += width;
        }
    }
    rows.push_back(line.substr(start));
    return rows;
}

std::string expandTabs(const std::string& line, int tabWidth)
{
    // At least 1, as the width is a divisor below. With tabs of 4, "ab" and a tab fill up to
    // column 4 with two blanks.
    const size_t width = static_cast<size_t>(std::max(tabWidth, 1));
    std::string expanded;
    for (char c : line) {
        if (c == '\t')
            expanded.append(width - expanded.size() % width, ' ');
        else
            expanded += c;
    }
    return expanded;
}

namespace {

std::string withoutTrailingBlanks(const std::string& line)
{
    // A line of nothing but blanks and tabs becomes empty, and joinParagraphs then treats it as a
    // paragraph break.
    const size_t end = line.find_last_not_of(" \t");
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

bool keptAsWritten(const std::string& line)
{
    // Indentation, a tab or a wide gap between words suggests code or a table, whose columns would
    // be lost if its lines were joined.
    return line[0] == ' ' || line[0] == '\t' || line.find('\t') != std::string::npos ||
           line.find("   ") != std::string::npos;
}

} // namespace

std::vector<std::string> joinParagraphs(const std::vector<std::string>& lines)
{
    std::vector<std::string> paragraphs;
    // The last paragraph is prose that the next line may continue.
    bool open = false;
    for (const std::string& line : lines) {
        const std::string text = withoutTrailingBlanks(line);
        const bool prose = !text.empty() && !keptAsWritten(text);
        // "Opens a" and "file." become "Opens a file."; an empty line, an indented line or a
        // section keyword starts a new entry instead.
        if (open && prose && !startsWithSectionKeyword(text))
            paragraphs.back() += " " + text;
        else
            paragraphs.push_back(text);
        // A line kept as written closes the paragraph, so the prose after it is not appended to
        // it.
        open = prose;
    }
    return paragraphs;
}

std::vector<std::string> layOutParagraph(const std::string& line, int columns, int tabWidth)
{
    const std::string expanded = expandTabs(line, tabWidth);
    // For a line of blanks alone the search finds nothing, and the minimum turns that into the
    // length of the line.
    const size_t indent = std::min(expanded.find_first_not_of(' '), expanded.size());
    // An indent of half the pane or more would leave too little room for the text, so such a line
    // is wrapped without a hanging indent.
    if (columns <= 0 || indent == 0 || static_cast<int>(indent) * 2 >= columns)
        return wrapLine(expanded, columns);
    // The text is wrapped in the columns left of the indent's share, and each row then gets the
    // indent back: 40 columns and an indent of 4 wrap at 36.
    std::vector<std::string> rows = wrapLine(expanded.substr(indent), columns - static_cast<int>(indent));
    for (std::string& row : rows)
        row.insert(0, indent, ' ');
    return rows;
}

void cHelpDisp::setText(const std::string& text)
{
    // The lines are kept as given, apart from the rows on display, so that a resize can wrap them
    // afresh and text() can return them without the wrapping.
    lines_.clear();
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        lines_.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // No real width is -1, so layOutLines cannot take the new text for one it has already laid
    // out.
    laidOutColumns_ = -1;
    layOutLines();
    setCursor(0);
    // A new text shows from its first row.
    if (top() != 1)
        vScroll(SB_TOP, 0);
}

int cHelpDisp::visibleColumns() const
{
    // 0 means no wrapping: for a field pane, or before the window and its font metrics exist.
    if (!scrollBars_ || !GetHandle() || cellWidth() <= 0)
        return 0;
    RECT client{};
    ::GetClientRect(GetHandle(), &client);
    // At least 1, since 0 would switch the wrapping off in a very narrow window.
    return std::max(1, static_cast<int>((client.right - marginX()) / cellWidth()));
}

void cHelpDisp::layOutLines()
{
    // A row may not outgrow the width the pane was created with, however wide the window is.
    const int columns = std::min(visibleColumns(), width() - 1);
    // A change of height alone leaves the columns as they are and needs no new layout.
    if (columns == laidOutColumns_)
        return;
    laidOutColumns_ = columns;
    const int topRow = top();
    clear();
    int row = 0;
    // Paragraphs are joined only when there is a width to wrap them to; otherwise each line keeps
    // its own row.
    for (const std::string& line : columns > 0 ? joinParagraphs(lines_) : lines_)
        for (const std::string& piece : layOutParagraph(line, columns, tabWidth()))
            setLine(row++, piece.c_str());
    // A new width keeps the view near where it was.
    if (top() != topRow && topRow > 1)
        vScroll(SB_THUMBPOSITION, std::min(topRow, lineCount()));
}

const TResponseTable& cHelpDisp::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnMessage(WM_SIZE, &cHelpDisp::onSizeWrapped),
    };
    static const TResponseTable table{&cTextCircular::GetResponseTable(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

LRESULT cHelpDisp::onSizeWrapped(WPARAM wParam, LPARAM lParam)
{
    // The base class handles the new size first, and the wrapping then follows from the client
    // area.
    onSize(wParam, lParam);
    layOutLines();
    return 0;
}

std::string cHelpDisp::text()
{
    std::string result;
    // Holds line breaks and empty lines back until a line with text follows, so empty lines at the
    // end are lost: "a", "", "b", "" give "a", an empty line and "b".
    std::string pending;
    // A pane with scroll bars may show wrapped rows, so its text comes from the lines it was
    // given; a field pane reads its stored rows.
    const int count = scrollBars_ ? static_cast<int>(lines_.size()) : lineCount();
    for (int line = 0; line < count; ++line) {
        const char* row = scrollBars_ ? lines_[static_cast<size_t>(line)].c_str() : lockLine(line);
        std::string text = row ? row : "";
        text.erase(std::find_if(text.rbegin(), text.rend(), [](char c) { return c != ' '; }).base(), text.end());
        if (line > 0)
            pending += "\n";
        pending += text;
        if (!text.empty()) {
            result += pending;
            pending.clear();
        }
    }
    return result;
}

// ---- cHelpView.

cHelpView::cHelpView(TWindow* parent) : cTextEdit(parent, new cBufLine(3), kLibraryDisplay)
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL;
    SetAccelerators(lookupAccelerators());
}

const TResponseTable& cHelpView::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnMessage(WM_GETDLGCODE, &cHelpView::onGetDlgCode),
    };
    static const TResponseTable table{&cTextEdit::GetResponseTable(), entries, std::size(entries)};
    return table;
}

LRESULT cHelpView::onGetDlgCode(WPARAM, LPARAM lParam)
{
    // The dialog manager passes the message it asks about in lParam, or null for a general
    // question.
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (message && message->message == WM_CHAR) {
        // The character is typed right here, during the question. The flag then keeps
        // PreProcessMsg from letting the same WM_CHAR through a second time.
        onChar(message->wParam, message->lParam);
        gFuncInsCharTaken = 1;
        return 0;
    }
    // The caret keys move in the argument, not between the controls.
    return DLGC_WANTARROWS;
}

void cHelpView::cut()
{
    if (!hasSelection())
        return;
    // The undo groups before and after set the cut apart from the typing around it.
    beginUndoGroup(caret_);
    // Copied before it is deleted. A selection made backwards has its anchor after its end, hence
    // the minimum and maximum.
    copyRange(std::min(anchor_, selEnd_), std::max(anchor_, selEnd_));
    deleteRange(std::min(anchor_, selEnd_), std::max(anchor_, selEnd_));
    beginUndoGroup(caret_);
}

void cHelpView::paste()
{
    beginUndoGroup(caret_);
    setCursor(pasteAt(caret_));
    beginUndoGroup(caret_);
}

std::string cHelpView::text()
{
    std::string result;
    for (int line = 0; line < lineCount(); ++line) {
        if (line > 0)
            result += "\n";
        // A line that cannot be locked counts as empty but still gets its line break, so the line
        // count holds.
        if (const char* text = lockLine(line))
            result += text;
        unlockLine(line);
    }
    return result;
}

void cHelpView::setText(const std::string& text)
{
    // The selection goes first, as its positions belong to the text about to be replaced.
    clearSelection();
    setCursor(replaceRange(0, endPosition(), text));
}

// ---- ParamScroller and MyRadioButton.

ParamScroller::ParamScroller(cDlgFuncIns& dialog, int x, int y, int w, int h)
    : TScrollBar(&dialog, kScroller, x, y, w, h, false), dialog_(dialog)
{
}

int ParamScroller::DeltaPos(int delta)
{
    // Every step moves by one parameter, whatever the size of the scroll.
    const int step = delta < 0 ? -1 : delta > 0 ? 1 : 0;
    // When the dialog refuses the step, for example at the first or last parameter, 0 is returned
    // and the thumb stays where it is.
    if (!dialog_.stepParameter(step))
        return 0;
    return TScrollBar::DeltaPos(step);
}

MyRadioButton::MyRadioButton(cDlgFuncIns& dialog, uint32_t id) : TRadioButton(&dialog, id), dialog_(dialog) {}

const TResponseTable& MyRadioButton::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnNotify(0, BN_CLICKED, &MyRadioButton::bnClicked),
    };
    static const TResponseTable table{&TRadioButton::GetResponseTable(), entries, std::size(entries)};
    return table;
}

void MyRadioButton::bnClicked()
{
    dialog_.onModeChanged();
}

// ---- cDlgFuncIns.

cDlgFuncIns::cDlgFuncIns(TWindow* parent, QModEntry* entry, const char* name, bool insertBarred, int32_t caret)
    : TDialog(parent, kTemplate, languageModule()),
      libraryEntry_(entry),
      descModeRadio_(new MyRadioButton(*this, kDescModeRadio)),
      insertModeRadio_(new MyRadioButton(*this, kInsertModeRadio)),
      insertBarred_(insertBarred ? 1 : 0),
      caretPos_(caret),
      parentWindow_(parent),
      parentHandle_(parent ? parent->GetHandle() : nullptr)
{
    // A browse selection reads "name in library".
    std::string text = name ? name : "";
    // Without white space the search gives npos, and substr then takes the whole name.
    const size_t cut = text.find_first_of(" \t\r\n");
    funcName_ = text.substr(0, cut);
    char caption[1024] = "";
    loadResourceStringInto(kCaptionText, caption, sizeof caption);
    caption_ = (std::string(caption) + funcName_).substr(0, 255);
    // A flag left over from an earlier dialog would swallow the first character typed in this one.
    gFuncInsCharTaken = 0;
    SetAccelerators(lookupAccelerators());
}

cDlgFuncIns::~cDlgFuncIns()
{
    // Also needed here, as a dialog whose creation failed is deleted directly.
    if (gFuncInsDialog == this)
        gFuncInsDialog = nullptr;
}

const TResponseTable& cDlgFuncIns::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        // The buttons answer here whichever pane holds the focus.
        OnNotify(kPrintButton, BN_CLICKED, &cDlgFuncIns::cmPrint),
        OnNotify(kHelpButton, BN_CLICKED, &cDlgFuncIns::cmHelp),
        OnNotify(kBrowseButton, BN_CLICKED, &cDlgFuncIns::cmBrowse),
        OnCommand(kPrintButton, &cDlgFuncIns::cmPrint),
        OnCommand(kHelpButton, &cDlgFuncIns::cmHelp),
        OnCommand(kBrowseButton, &cDlgFuncIns::cmBrowse),
        OnCommand(kUndoCommand, &cDlgFuncIns::cmUndo),
        OnCommand(kRedoCommand, &cDlgFuncIns::cmRedo),
        OnEnable(kUndoCommand, &cDlgFuncIns::ceFocused),
        OnEnable(kRedoCommand, &cDlgFuncIns::ceFocused),
        OnMessage(WM_SYSCOLORCHANGE, &cDlgFuncIns::onSysColorChange),
    };
    static const TResponseTable table{&TDialog::Table(), entries, std::size(entries)};
    return table;
}

// The order matters: the panes must exist before the block is shown in them, the block is parsed
// before initArguments uses its parameters, and the scroller takes its place from the number pane.
// On an error the dialog stays open with what was set up so far, so the handlers test their
// pointers.
void cDlgFuncIns::SetupWindow()
{
    TDialog::SetupWindow();
    if (!gFuncInsDialog)
        gFuncInsDialog = this;
    SetCaption(caption_.c_str());
    descModeRadio_->Check();
    try {
        createPanes();
        // Description mode first.
        showInsertPanes(false);
        readBlock();
        funcDesc_ = std::make_unique<FuncDescription>(blockText_.c_str());
        initArguments();
        const int paramCount = funcDesc_->paramCount();
        const TRect number = childRect(GetHandle(), paramNumberPane_->GetHandle());
        scroller_ = new ParamScroller(*this, number.right, number.top, GetSystemMetrics(SM_CXVSCROLL),
                                      number.Height());
        // Created hidden, as the dialog starts in description mode; showInsertPanes shows it with
        // the other insert panes.
        scroller_->Attr.Style &= ~WS_VISIBLE;
        scroller_->Create();
        // A variadic function with two parameters gets the range 1 to 52. The lower bound of 1
        // keeps the range valid for a function without parameters.
        scroller_->SetRange(1, std::max(1, paramCount + (funcDesc_->variadic ? kExtraVariadicArguments : 0)));
        scroller_->SetPosition(1);
        paramNumberPane_->setText(paramCount != 0 ? "1" : "  ");
        if (paramCount != 0)
            showParameter(1);
        // Only a dialog that was set up without an error replaces one that is already registered.
        gFuncInsDialog = this;
        clientRect_ = GetClientRect();
    } catch (const xErr& error) {
        error.showAsError(bufferNoticeWindow());
    }
}

void cDlgFuncIns::showInsertPanes(bool show)
{
    // The first call comes before the scroller is made, and a pane without a placeholder has no
    // window, so both the pointer and the handle are tested.
    for (TWindow* pane : {static_cast<TWindow*>(paramDescPane_), static_cast<TWindow*>(paramNamePane_),
                          static_cast<TWindow*>(argEditor_), static_cast<TWindow*>(paramTypePane_),
                          static_cast<TWindow*>(paramNumberPane_), static_cast<TWindow*>(scroller_)})
        if (pane && pane->GetHandle())
            pane->Show(show ? SW_SHOW : SW_HIDE);
    for (int id : kInsertModeLabels)
        ShowWindow(GetDlgItem(GetHandle(), id), show ? SW_SHOW : SW_HIDE);
}

void cDlgFuncIns::createPanes()
{
    struct Place {
        int id;
        cTextDisplay* pane;
    };
    descPane_ = new cHelpDisp(this, kDescRows, kWideRow, true);
    paramDescPane_ = new cHelpDisp(this, kParamDescRows, kWideRow, true);
    argEditor_ = new cHelpView(this);
    paramNamePane_ = new cHelpDisp(this, 1, kFieldRow, false);
    paramTypePane_ = new cHelpDisp(this, 1, kFieldRow, false);
    paramNumberPane_ = new cHelpDisp(this, 1, kNumberRow, false);
    const Place places[] = {
        {kDescPlace, descPane_},         {kParamDescPlace, paramDescPane_}, {kArgumentPlace, argEditor_},
        {kNamePlace, paramNamePane_},    {kTypePlace, paramTypePane_},      {kNumberPlace, paramNumberPane_},
    };
    for (const Place& place : places) {
        HWND placeholder = GetDlgItem(GetHandle(), place.id);
        // The pane object stays without a window, which is why later code tests GetHandle() before
        // using a pane.
        if (!placeholder)
            continue;
        const TRect rect = childRect(GetHandle(), placeholder);
        place.pane->Attr.X = rect.left;
        place.pane->Attr.Y = rect.top;
        place.pane->Attr.W = rect.Width();
        place.pane->Attr.H = rect.Height();
        // The pane takes over the placeholder's control id, so GetDlgItem finds it under that id
        // once the placeholder is gone.
        place.pane->Attr.Id = static_cast<uint32_t>(place.id);
        // The pane follows its placeholder in the tab order.
        place.pane->Create();
        ::SetWindowPos(place.pane->GetHandle(), placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Destroyed last, as its rectangle and its place in the window order were needed above.
        DestroyWindow(placeholder);
    }
}

void cDlgFuncIns::readBlock()
{
    if (!descPane_)
        throw xFileOpen(kCannotOpenText, "", kSourceName, 1014);
    const DescriptionBlock block = readDescriptionBlock(libraryEntry_);
    // The pane gets the complete lines; blockText_, which the parser reads, is limited in length
    // and has its own line breaks.
    std::string shown;
    for (size_t i = 0; i < block.paneLines.size(); ++i)
        shown += (i == 0 ? "" : "\n") + block.paneLines[i];
    descPane_->setText(shown);
    blockText_ = block.text;
}

TWindow* cDlgFuncIns::liveParent() const
{
    // The editor may close while the dialog is open, and its handle may be given to another
    // window. The remembered pointer is therefore only compared, not followed, until the handle
    // leads back to it.
    if (!parentHandle_ || !::IsWindow(parentHandle_))
        return nullptr;
    return TWindow::FromHandle(parentHandle_) == parentWindow_ ? parentWindow_ : nullptr;
}

void cDlgFuncIns::initArguments()
{
    argList_.clear();
    // An empty range at the caret: without a call to replace, the new text is inserted there.
    callStart_ = callEnd_ = caretPos_;
    auto* editor = dynamic_cast<cTextViewer*>(liveParent());
    if (insertBarred_ == 0 && editor && caretPos_ >= 0) {
        const uint32_t caret = static_cast<uint32_t>(caretPos_);
        const std::string word = editor->wordAt(caret);
        uint32_t start = 0;
        uint32_t end = 0;
        // The word under the caret must be some library function; it is not compared with the name
        // in this dialog, whose call will take its place.
        if (!word.empty() && findLibraryFunction(word.c_str(), nullptr, nullptr) && editor->wordBounds(caret, start, end)) {
            callStart_ = static_cast<int32_t>(start);
            callEnd_ = static_cast<int32_t>(end);
            extractCallArguments(*editor);
        }
    }
    // Parameters without an argument contribute their names.
    for (size_t i = argList_.size(); i < funcDesc_->params.size(); ++i)
        argList_.push_back(funcDesc_->params[i].name);
}

// Reads the arguments after the word at the caret into argList_ and moves callEnd_ past the call.
// For "f(a, g(b,c))" they are "a" and " g(b,c)": the inner comma lies at depth 2, and blanks are
// kept.
void cDlgFuncIns::extractCallArguments(cTextViewer& editor)
{
    CallArgumentReader reader(editor, static_cast<uint32_t>(callEnd_));
    // Blanks and line ends before the parenthesis are skipped. Returning here leaves callEnd_
    // behind the name, so just the name will be replaced.
    if (reader.next(false) != '(')
        return;   // no call follows the name
    int depth = 1;
    bool inString = false;
    bool inChar = false;
    bool lineComment = false;
    bool blockComment = false;
    bool warned = false;
    uint32_t end = static_cast<uint32_t>(callEnd_);
    int count = 0;
    while (depth > 0) {
        std::string text;
        char previous = 0;
        // Inside a literal a backslash escapes the one character after it:
        // the quote that ends '\\\\' is no escaped quote.
        bool escaped = false;
        bool closesList = false;
        // Raw reading keeps the blanks and line ends, which belong to the text of the argument.
        char c = reader.next(true);
        for (;;) {
            const bool inComment = lineComment || blockComment;
            const bool outside = !inString && !inChar && !inComment;
            if (c == 0) {
                // The text ended inside the call. The unfinished argument is discarded, and the
                // range to replace reaches only to the last comma found, or to the end of the name
                // if there was none.
                text.clear();
                depth = 0;
                closesList = true;
                break;
            }
            if (c == '\n') {
                if (!blockComment)
                    lineComment = false;
            } else if (c == '"') {
                if (!inComment && !inChar && !escaped)
                    inString = !inString;
            } else if (c == '\'') {
                if (!inComment && !inString && !escaped)
                    inChar = !inChar;
            } else if (c == '(') {
                if (outside)
                    ++depth;
            } else if (c == ')') {
                if (outside && --depth < 1) {
                    // One position past the closing parenthesis, so the replacement takes the
                    // parenthesis with it.
                    end = reader.following();
                    closesList = true;
                    break;
                }
            } else if (c == '*') {
                if (previous == '/' && !inString && !inChar && !lineComment)
                    blockComment = true;
            } else if (c == ',') {
                // Only a comma in the call's own list separates arguments; one in nested
                // parentheses, a literal or a comment is copied.
                if (outside && depth <= 1) {
                    end = reader.position();
                    break;
                }
            } else if (c == '/') {
                if (!inString && !inChar) {
                    if (previous == '*')
                        lineComment = blockComment = false;
                    else if (previous == '/')
                        lineComment = true;
                }
            }
            // Taken whole, so the limit below never splits a double-byte character.
            const std::string character = reader.characterText();
            if (text.size() + character.size() <= kArgumentLimit)
                text += character;
            // Two backslashes in a row cancel each other: the first sets the flag and the second
            // clears it, so a quote after them closes the literal.
            escaped = (inString || inChar) && c == '\\' && !escaped;
            previous = c;
            c = reader.next(true);
        }
        // An empty pair of parentheses holds no argument.
        if (!(count == 0 && closesList && !hasVisibleText(text)))
            ++count;
        // The warning appears once for a call, and the surplus arguments are still stored.
        if (!funcDesc_->variadic && count > funcDesc_->paramCount() && !warned) {
            warned = true;
            char message[1024] = "";
            char caption[1024] = "";
            loadResourceStringInto(kTooManyArgumentsText, message, sizeof message);
            loadResourceStringInto(kWarningCaption, caption, sizeof caption);
            showModalBox(GetHandle(), message, caption, MB_OK | MB_ICONEXCLAMATION);
        }
        if (count > 0)
            argList_.push_back(text);
    }
    callEnd_ = static_cast<int32_t>(end);
}

void cDlgFuncIns::showParameter(int index)
{
    // The index counts from 1. Past the declared parameters, as with variadic arguments, the
    // record is empty and only the argument has text.
    const Parameter parameter = funcDesc_ ? funcDesc_->getParameter(static_cast<size_t>(index - 1)) : Parameter{};
    paramTypePane_->setText(parameter.type);
    paramDescPane_->setText(parameter.description);
    paramNamePane_->setText(parameter.name);
    const size_t slot = static_cast<size_t>(index - 1);
    argEditor_->setText(slot < argList_.size() ? argList_[slot] : std::string());
    paramNumberPane_->setText(funcDesc_ && funcDesc_->paramCount() != 0 ? std::to_string(index) : "  ");
}

// Saves the argument on display and moves to a neighbour; a negative delta goes forward and a
// positive one back, as index_ - delta shows. Returns false when no move is possible, and nothing
// has changed then.
bool cDlgFuncIns::stepParameter(int delta)
{
    if (!funcDesc_ || !argEditor_ || delta == 0)
        return false;
    const std::string text = argEditor_->text();
    const int argCount = static_cast<int>(argList_.size());
    const bool variadic = funcDesc_->variadic != 0;
    if (delta > 0 && index_ <= 1)
        return false;
    if (argCount < 2 && !variadic)
        return false;
    // At the last argument only a variadic function can go on, and only once the current argument
    // has text, so no empty slots pile up.
    if (delta < 0 && index_ >= argCount && (!variadic || text.empty()))
        return false;
    // Going forward from the last slot adds one, up to 50 past the parameters; going back from an
    // empty last slot removes it. With two arguments and text in the second, a forward step makes
    // a third and shows it.
    if (variadic && index_ >= argCount) {
        if (delta < 0) {
            if (argCount >= funcDesc_->paramCount() + kExtraVariadicArguments)
                return false;
            argList_.emplace_back();
        } else if (text.empty() && argCount > 0) {
            argList_.pop_back();
        }
    }
    const size_t slot = static_cast<size_t>(index_ - 1);
    // A slot removed just above lies past the end of the list now, so there is nothing to save
    // into.
    if (slot < argList_.size())
        argList_[slot] = text.substr(0, kArgumentLimit);
    index_ = std::clamp(index_ - delta, 1, std::max(1, static_cast<int>(argList_.size())));
    showParameter(index_);
    return true;
}

bool cDlgFuncIns::isDescriptionMode() const
{
    // Before the radio button has a window the answer is false.
    return descModeRadio_->GetHandle() && descModeRadio_->GetCheck() == BST_CHECKED;
}

void cDlgFuncIns::onModeChanged()
{
    const bool description = isDescriptionMode();
    // CanClose writes to the editor only while this is 0, so description mode never inserts, and a
    // barred dialog stays barred in insert mode.
    insertOff_ = description ? 1 : insertBarred_;
    showInsertPanes(!description);
    clientRect_ = GetClientRect();
    layoutPanes();
}

void cDlgFuncIns::layoutPanes()
{
    if (!descPane_ || !descPane_->GetHandle())
        return;
    const bool description = isDescriptionMode();
    const TRect client = GetClientRect();
    const uint32_t flags = SWP_SHOWWINDOW | SWP_NOZORDER;
    const TRect desc = childRect(GetHandle(), descPane_->GetHandle());
    int bottom = client.bottom;
    // In insert mode the description ends 17 pixels above the parameter name, which leaves the row
    // of parameter fields free.
    if (!description && paramNamePane_ && paramNamePane_->GetHandle())
        bottom = childRect(GetHandle(), paramNamePane_->GetHandle()).top - kParameterRowGap;
    // The height is held at 0 or more, as a small dialog can put the bottom above the top of the
    // pane.
    descPane_->SetWindowPos(nullptr, 0, desc.top, client.Width(), std::max(0, bottom - static_cast<int>(desc.top)), flags);
    if (paramDescPane_ && paramDescPane_->GetHandle()) {
        const TRect paramDesc = childRect(GetHandle(), paramDescPane_->GetHandle());
        paramDescPane_->SetWindowPos(nullptr, 0, paramDesc.top, client.Width(),
                                     std::max(0, static_cast<int>(client.bottom - paramDesc.top)), flags);
        // SetWindowPos with SWP_SHOWWINDOW has just made the pane visible, so description mode has
        // to hide it again.
        if (description)
            paramDescPane_->Show(SW_HIDE);
        else if (argEditor_ && argEditor_->GetHandle())
            argEditor_->SetFocus();
    }
    clientRect_ = GetClientRect();
}

bool cDlgFuncIns::CanClose()
{
    if (argEditor_ && argEditor_->GetHandle()) {
        // The argument on display is saved only by a step or here, so without this the last edit
        // would be missing from the call.
        const std::string text = argEditor_->text();
        const size_t slot = static_cast<size_t>(index_ - 1);
        // An emptied argument keeps its earlier text.
        if (!text.empty() && scroller_ && slot < argList_.size())
            argList_[slot] = text.substr(0, kArgumentLimit);
    }
    callText_ = buildCallText(funcName_, argList_);
    // The parent is looked up again, since the editor may have closed in the meantime; the call
    // text is then built but inserted nowhere.
    if (insertOff_ == 0)
        if (auto* editor = dynamic_cast<cTextViewer*>(liveParent())) {
            // The undo groups around the replacement keep it apart from the edits before and after
            // it.
            editor->beginUndoGroup(editor->getCursor());
            editor->setCursor(editor->replaceRange(static_cast<uint32_t>(callStart_), static_cast<uint32_t>(callEnd_),
                                                   callText_));
            editor->beginUndoGroup(editor->getCursor());
        }
    return TDialog::CanClose();
}

bool cDlgFuncIns::PreProcessMsg(MSG& message)
{
    // Characters reach the argument editor past the dialog keys; one the
    // editor already typed on the dialog manager's question is dropped.
    if (message.message == WM_CHAR) {
        // Returning true ends the processing of the message, so the character is not typed twice.
        if (gFuncInsCharTaken) {
            gFuncInsCharTaken = 0;
            return true;
        }
        return false;
    }
    return TDialog::PreProcessMsg(message);
}

bool cDlgFuncIns::IdleAction(long)
{
    return false;
}

void cDlgFuncIns::CleanupWindow()
{
    // Cleared before the base class takes the window down, so no one finds a closing dialog
    // through the global.
    if (gFuncInsDialog == this)
        gFuncInsDialog = nullptr;
    TDialog::CleanupWindow();
    if (HWND main = bufferNoticeWindow())
        ::PostMessageA(main, kLookupClosedMessage, 0, reinterpret_cast<LPARAM>(this));
}

LRESULT cDlgFuncIns::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCDESTROY is the last message of a window, and the base class must finish with it before
    // the object is given up. Condemn puts the deletion off, as this member function is still
    // running.
    const LRESULT result = TDialog::WindowProc(message, wParam, lParam);
    // The dialog deletes itself once its window is gone.
    if (message == WM_NCDESTROY)
        if (TApplication* application = GetApplicationObject())
            application->Condemn(this);
    return result;
}

void cDlgFuncIns::cmPrint()
{
    // The description pane does the printing itself; the command is passed on to it whichever
    // control has the focus.
    if (descPane_ && descPane_->GetHandle())
        descPane_->SendMessage(WM_COMMAND, kPrintButton, 0);
}

void cDlgFuncIns::cmHelp()
{
    if (EditorHost* host = editorHost())
        host->showHelp(GetHandle(), kFuncInsHelpContext);
    else
        WinHelpA(GetHandle(), gHelpFile, HELP_CONTEXT, kFuncInsHelpContext);
}

void cDlgFuncIns::cmBrowse()
{
    runTextHandler(GetHandle(), [this] {
        std::string chosen;
        QModEntry* entry = nullptr;
        // Nothing opens when the user cancels or when the chosen function is not found in the
        // libraries.
        if (!browseForFunction(bufferNoticeWindow(), chosen) || !findLibraryFunction(chosen.c_str(), &entry, nullptr))
            return;
        // The new dialog's parent is this dialog and not an editor, and inserting is barred, so it
        // serves for reading only.
        auto* dialog = new cDlgFuncIns(this, entry, chosen.c_str(), true, kNoPosition);
        if (dialog->Create())
            dialog->Show(SW_SHOWNORMAL);
        else
            delete dialog;
    });
}

void cDlgFuncIns::cmUndo()
{
    // Undo and redo act on the argument being edited, not on the text of the editor behind the
    // dialog.
    if (argEditor_ && argEditor_->GetHandle())
        argEditor_->undo();
}

void cDlgFuncIns::cmRedo()
{
    if (argEditor_ && argEditor_->GetHandle())
        argEditor_->redo();
}

void cDlgFuncIns::ceFocused(TCommandEnabler& enabler)
{
    HWND focus = GetFocus();
    // The focus may lie on the dialog or on a control in it; with the focus elsewhere the commands
    // are not enabled for this dialog.
    enabler.Enable(focus && (focus == GetHandle() || IsChild(GetHandle(), focus)));
}

LRESULT cDlgFuncIns::onSysColorChange(WPARAM, LPARAM)
{
    // The panes hold colours copied from the display options and must fetch them again.
    runTextHandler(GetHandle(), [this] {
        for (cTextDisplay* pane : {static_cast<cTextDisplay*>(descPane_), static_cast<cTextDisplay*>(paramDescPane_),
                                   static_cast<cTextDisplay*>(argEditor_), static_cast<cTextDisplay*>(paramTypePane_)})
            if (pane && pane->GetHandle())
                pane->applyDisplayOptions();
    });
    return 0;
}

void openFunctionLookup(TWindow* parent, QModEntry* entry, const char* name, bool readOnly, uint32_t caret)
{
    // The dialog is modeless and deletes itself when its window is destroyed, so the object is
    // deleted here only if no window came about. The caret is stored signed, and initArguments
    // looks for no call at a negative one.
    auto* dialog = new cDlgFuncIns(parent, entry, name, readOnly, static_cast<int32_t>(caret));
    if (dialog->Create())
        dialog->Show(SW_SHOWNORMAL);
    else
        delete dialog;
}
