// The register window and its change dialog.
#include "gui/debugwin/register_window.h"

#include "compcore/base/target_cpu.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "gui/debugwin/disassembly_window.h"
#include "gui/debugwin/hex_field.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/language_module.h"
#include "gui/textwin/redraw_hold.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/window_settings.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <windowsx.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kRows = 64;
// A minimum: the constructor widens the rows when the execution header needs more. The lines from
// A down take 18 characters.
constexpr uint32_t kRowWidth = 40;
constexpr uint32_t kHelpCommand = 123;
constexpr uint32_t kHelpContext = 0x2000600;
constexpr uint32_t kNotHexadecimal = 2021;
constexpr uint32_t kValueTooLarge = 2084;
constexpr uint32_t kNotStopped = 4015;
constexpr const char* kErrorCaption = "Error";
constexpr int kStoppedMode = 1;
// A register name right of this column is the line's second register.
constexpr int kLeftHalfEnd = 9;
// The lines of a block below its header.
constexpr int kRegisterLines = 7;

// The prompt and the value field of the change dialog.
constexpr uint32_t kPromptId = 108;
constexpr uint32_t kValueId = 109;
constexpr int kPromptLimit = 56;
constexpr int kValueLimit = 80;
constexpr int kValueReadLimit = 9;

// The apostrophe is not part of an identifier, so a click on "AF'" yields "AF". The cast matters
// because isalnum is undefined for negative char values.
bool isIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The register of the image that a dialog name stands for.
uint16_t* registerOf(TargetRegisters& registers, const std::string& name)
{
    struct Entry {
        const char* name;
        uint16_t TargetRegisters::*field;
    };
    // The names are spelled as the dialog holds them, upper case with an apostrophe for the
    // alternate set. "A" is absent because it is only half of af; CanClose handles it before it
    // looks here.
    static const Entry kFields[] = {
        {"BC", &TargetRegisters::bc},     {"DE", &TargetRegisters::de},     {"HL", &TargetRegisters::hl},
        {"IX", &TargetRegisters::ix},     {"IY", &TargetRegisters::iy},     {"AF'", &TargetRegisters::afAlt},
        {"BC'", &TargetRegisters::bcAlt}, {"DE'", &TargetRegisters::deAlt}, {"HL'", &TargetRegisters::hlAlt},
    };
    for (const Entry& entry : kFields)
        if (name == entry.name)
            return &(registers.*entry.field);
    // The caller must test for null; "A" ends here too.
    return nullptr;
}

} // namespace

// ---- The block

void formatFlags(uint8_t flags, char* buffer)
{
    // Index 0 belongs to bit 7. Flags 0x41 set bits 6 and 0, which gives " Z     C". The buffer
    // needs 9 bytes, for eight columns and the terminator.
    static const char kLetters[] = "SZXHXVNC";
    for (int i = 0; i < 8; ++i)
        buffer[i] = (flags & (0x80 >> i)) ? kLetters[i] : ' ';
    buffer[8] = '\0';
}

void showRegisters(cTextRegister& window, const TargetRegisters& registers)
{
    char line[64];
    {
        // The inner braces end the hold once the block is complete, before the caret is moved.
        RedrawHold hold(window);
        // This must come before the first appended line: it cuts lines off the end of the text,
        // and would otherwise cut the new ones.
        window.stopBlock().begin(window);
        appendExecutionHeader(registers.pc, window);
        char flags[9];
        // The low byte of af holds the flags; the high byte is A and is printed on the next line.
        formatFlags(static_cast<uint8_t>(registers.af), flags);
        // The page of PC is XPC on the maker's CPU and CBR on the Z180.
        std::snprintf(line, sizeof line, "%s  %s %02X", flags, gTargetCpuFlag == 1 ? "XPC" : "CBR",
                      registers.pc.page);
        window.appendLine(line);
        std::snprintf(line, sizeof line, "A   %02X    AF' %04X", registers.af >> 8, registers.afAlt);
        window.appendLine(line);
        std::snprintf(line, sizeof line, "BC  %04X  BC' %04X", registers.bc, registers.bcAlt);
        window.appendLine(line);
        std::snprintf(line, sizeof line, "DE  %04X  DE' %04X", registers.de, registers.deAlt);
        window.appendLine(line);
        std::snprintf(line, sizeof line, "HL  %04X  HL' %04X", registers.hl, registers.hlAlt);
        window.appendLine(line);
        std::snprintf(line, sizeof line, "IX  %04X  IY  %04X", registers.ix, registers.iy);
        window.appendLine(line);
        std::snprintf(line, sizeof line, "PC  %04X  SP  %04X", registers.pc.offset, registers.sp);
        window.appendLine(line);
        // The count must match the lines appended above, since the next begin at this stop removes
        // exactly that many. A register line added here needs kRegisterLines raised with it.
        window.stopBlock().end(kExecutionHeaderLines + kRegisterLines);
    }
    // lineCount includes the empty line below the text, so this puts the caret on that line.
    window.setCursor(textPosition(window.lineCount() - 1, 0));
}

// ---- The window

cTextRegister::cTextRegister(TWindow* parent)
    : cTextCircular(parent, kRows, std::max(kRowWidth, executionHeaderRowWidth()), 0)
{
    // The newest stop's registers fill the window down to its last row.
    setCaretOnLastRow(true);
}

cTextRegister::~cTextRegister()
{
    // The dialog is still running inside onRightButtonDown at this point. windowClosed makes it
    // drop its pointer, so its own destructor does not reach back into this window.
    if (cDlgRegChange* change = change_) {
        change_ = nullptr;
        change->windowClosed();
    }
}

void cTextRegister::applyDisplayOptions()
{
    const DisplayOptions& options = gDisplayOptions[kRegisterDisplay];
    setColors(options.foreground, options.background, options.selectionFg, options.selectionBg);
    setFont(options.font);
}

void cTextRegister::SetupWindow()
{
    cTextCircular::SetupWindow();
    applyDisplayOptions();
    // Before the program's start (the windows reopen as debugging begins)
    // the target has no registers of the program to show.
    if (tcIsConnected() && gTcState.programStopped) {
        tcReadRegisters();
        showRegisters(*this, gTargetRegisters);
    }
}

const TResponseTable& cTextRegister::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnMessage(WM_RBUTTONDOWN, &cTextRegister::onRightButtonDown),
        OnCommand(kHelpCommand, &cTextRegister::cmHelp),
    };
    // The qualified name is needed: a virtual call would come back to this function.
    static const TResponseTable table{&cTextCircular::GetResponseTable(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

void cTextRegister::cmHelp()
{
    if (EditorHost* host = editorHost())
        host->showHelp(GetHandle(), kHelpContext);
}

std::string cTextRegister::identifierAt(int line, int column, int& start)
{
    const char* text = lockLine(line);
    // The text is copied so that the line can be unlocked before the search; a null line counts as
    // empty.
    std::string row = text ? text : "";
    unlockLine(line);
    const int length = static_cast<int>(row.size());
    int at = column;
    // A column equal to the length is accepted, because it may stand just behind the last
    // identifier.
    if (at < 0 || at > length)
        return "";
    // In "BC  1234", column 2 is a blank behind the C, so the search steps back and finds "BC"
    // with start 0. Column 3 has a blank before it and finds nothing; start then keeps its old
    // value.
    if (at == length || !isIdentifierChar(row[static_cast<size_t>(at)])) {
        if (at == 0 || !isIdentifierChar(row[static_cast<size_t>(at - 1)]))
            return "";
        --at;
    }
    int first = at;
    while (first > 0 && isIdentifierChar(row[static_cast<size_t>(first - 1)]))
        --first;
    int end = at;
    while (end < length && isIdentifierChar(row[static_cast<size_t>(end)]))
        ++end;
    start = first;
    return row.substr(static_cast<size_t>(first), static_cast<size_t>(end - first));
}

std::string cTextRegister::registerAt(uint32_t position)
{
    const int line = positionLine(position);
    const char* text = lockLine(line);
    const char first = text ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))) : '\0';
    unlockLine(line);
    // The letters begin the A, BC, DE, HL and IX lines. The PC line starts with P, so PC and SP
    // cannot be chosen. The null test is separate because strchr also finds the terminator.
    if (first == '\0' || !std::strchr("ABDHI", first))
        return "";
    int column = positionColumn(position);
    int start = column;
    std::string name = identifierAt(line, column, start);
    // A value is longer than a name: step left to the name before it.
    while (name.size() > 3) {
        // In "BC  1234  BC' 5678", a click on column 15 finds "5678" at 14. Column 13 has the
        // apostrophe before it and finds nothing, so column 12 is tried and gives "BC" at 10. Left
        // of the line's start identifierAt answers empty, which ends the loop.
        column = start - 1;
        name = identifierAt(line, column, start);
        if (name.empty()) {
            --column;
            name = identifierAt(line, column, start);
        }
    }
    if (name.empty())
        return "";
    if (start > kLeftHalfEnd) {
        // The second register of this line is IY, not an alternate one, so it keeps its upper
        // case.
        if (first == 'I') {
            name = name.substr(0, 1) + "Y";
        } else {
            // Lower case marks the alternate register: "BC" at column 10 becomes "bc", which the
            // dialog's constructor turns into "BC'".
            for (size_t i = 0; i < name.size() && i < 2; ++i)
                name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        }
    } else if (first == 'A') {
        // The two digits of A's value are too short for the loop above to step over, so a click on
        // them arrives here as the name.
        name = "A";
    }
    return name;
}

LRESULT cTextRegister::onRightButtonDown(WPARAM, LPARAM lParam)
{
    DisplayPosition display = pointToDisplay(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    const uint32_t position = displayToText(display);
    const HWND self = GetHandle();
    // The debug session can end while the dialog waits (a lost link), and
    // this window with it.
    const std::weak_ptr<char> alive = life_;
    SetCapture(self);
    // Hiding is cumulative in Windows, so this needs the matching ShowCaret at the end.
    HideCaret(self);
    runTextHandler(self, [&] {
        uint32_t start = 0;
        uint32_t end = 0;
        if (wordBounds(position, start, end))
            setSelection(start, end);
        const std::string name = registerAt(position);
        if (name.empty())
            return;
        EditorHost* host = editorHost();
        if (!host || host->debugMode() != kStoppedMode) {
            showModalBox(GetHandle(), loadResourceString(kNotStopped), "", MB_OK);
            return;
        }
        // Execute returns when the dialog has ended; the new value is written in the dialog's
        // CanClose, not here.
        cDlgRegChange(*this, name).Execute();
    });
    ReleaseCapture();
    // From here on members are used, so a destroyed window must leave first.
    if (alive.expired())
        return 0;
    setCursor(position);
    ShowCaret(self);
    return 0;
}

// ---- The change dialog

cDlgRegChange::cDlgRegChange(cTextRegister& parent, const std::string& name)
    : TDialog(&parent, "DIALOG_CHANGEREG", languageModule()), window_(&parent), name_(name),
      prompt_(this, kPromptId, "", 8, 11, 208, 16), value_(this, kValueId)
{
    // Lets the window's destructor find the dialog and end it.
    parent.change_ = this;
    // Turns registerAt's "bc" into "BC'", the spelling that registerOf compares. "A" is too short
    // to match, and "IX" is upper case already.
    if (name_.size() >= 2 && std::islower(static_cast<unsigned char>(name_[0]))) {
        name_[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name_[0])));
        name_[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(name_[1])));
        name_ += "'";
    }
}

cDlgRegChange::~cDlgRegChange()
{
    if (window_ && window_->change_ == this)
        window_->change_ = nullptr;
}

void cDlgRegChange::windowClosed()
{
    // Cleared before Destroy, so that a CanClose still waiting on the target sees the window gone
    // and stops.
    window_ = nullptr;
    Destroy(IDCANCEL);
}

void cDlgRegChange::SetupWindow()
{
    TDialog::SetupWindow();
    const std::string prompt = ("Enter new hex value for " + name_).substr(0, kPromptLimit);
    prompt_.SetText(prompt.c_str());
    // Made in code, the prompt takes the dialog's font.
    prompt_.SendMessage(WM_SETFONT, SendMessage(WM_GETFONT), TRUE);
    value_.LimitText(kValueLimit);
    value_.SetText("");
}

bool cDlgRegChange::CanClose()
{
    if (!window_)
        return false;
    char text[kValueReadLimit + 1] = "";
    GetDlgItemTextA(GetHandle(), kValueId, text, sizeof text);
    const char* digits = text;
    while (*digits == ' ')
        ++digits;
    // Digits and nothing else, "0x" before them allowed; no digit at all
    // is 0. The value saturates, so that every value too large is refused.
    uint64_t value = 0;
    // readHexNumber moves digits past what it read, so the last test sees the rest: "12G" leaves
    // "G" and is refused, as is a blank after the number. An empty field skips the check and stays
    // 0.
    if (*digits && (readHexNumber(digits, value) == 0 || *digits)) {
        showModalBox(GetHandle(), loadResourceString(kNotHexadecimal), kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
        SetFocus();
        return false;
    }
    // All registers are written back together, so the others must be current. The window can close
    // during a request, hence the test of window_ after it.
    tcReadRegisters();
    if (!window_)
        return false;
    // The change is made in a copy; gTargetRegisters is not altered by the typed value itself.
    TargetRegisters registers = gTargetRegisters;
    const uint64_t limit = name_ == "A" ? 0xFF : 0xFFFF;
    if (value > limit) {
        showModalBox(GetHandle(), loadResourceString(kValueTooLarge), kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (name_ == "A") {
        // Only the high byte changes: af 1244 with the value 3F becomes 3F44, and the flags stay.
        registers.af = static_cast<uint16_t>((registers.af & 0x00FF) | (value << 8));
    } else if (uint16_t* field = registerOf(registers, name_)) {
        *field = static_cast<uint16_t>(value);
    }
    tcWriteRegisters(registers);
    // Read back so that the window shows what the target reports, not what was typed.
    tcReadRegisters();
    if (!window_)
        return false;
    showRegisters(*window_, gTargetRegisters);
    return true;
}
