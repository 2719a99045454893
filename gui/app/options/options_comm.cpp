// The communications options and discovery dialogs.
#include "gui/app/options/options_comm.h"

#include "compcore/base/exceptions.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/input/compile_switches.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/target_options_store.h"
#include "compcore/project/vr_project.h"
#include "gui/app/shell/check_marks.h"
#include "gui/app/shell/status_bar.h"
#include "gui/app/shell/vrxapp.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/textstore/numbered_text.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <winsock2.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Controls of the options dialog.
constexpr int kComPort = 101;
constexpr int kDebugBaud = 102;
constexpr int kStopBits = 103;
constexpr int kVerifyDsr = 104;
constexpr int kNoNegotiation = 106;
constexpr int kMaxBaud = 107;
constexpr int kTcpRadio = 108;
constexpr int kSerialRadio = 109;
constexpr int kAddressEdit = 110;
constexpr int kNameEdit = 115;
constexpr int kPortEdit = 121;
constexpr int kDiscoverButton = 126;
constexpr int kDsrNote = 127;
constexpr int kMaxBaudLabel = 128;
constexpr int kNegotiationNote = 129;
constexpr int kUsbConverter = 130;
constexpr int kTcpGroup = 119;
constexpr int kSerialGroup = 125;

// The link kind switches this list and the next against each other. The two maximum baud controls
// have a list of their own because they depend on the negotiation box as well.
constexpr int kEnabledWithTcp[] = {126, 110, 112, 115, 121, 117, 124};
constexpr int kEnabledWithoutTcp[] = {103, 102, 111, 101, 113, 114, 104, 106, 127, 130};
constexpr int kEnabledWhileNegotiating[] = {107, 128};
constexpr int kTcpPart[] = {119, 108, 109, 126, 110, 115, 121, 112, 117, 124};
// OK and Cancel are in the list so that they move up with the serial controls when the TCP part is
// hidden.
constexpr int kSerialControls[] = {101, 102, 103, 107, 104, 127, 106, 129, 130, 111, 113, 114, 128, IDOK, IDCANCEL, 123};
// The layout without the TCP part, in pixels.
constexpr int kDialogTopDown = 145;
// The serial group's top rises 135 pixels and its bottom 155, so the group ends 20 pixels shorter.
constexpr int kSerialGroupTopUp = 135;
constexpr int kSerialGroupBottomUp = 155;
constexpr int kSerialControlsUp = 155;

constexpr int kAddressLimit = 15;
constexpr int kNameLimit = 255;
constexpr int kPortTextLimit = 32;
constexpr long kLowestPort = 1;
constexpr long kHighestPort = 65535;

constexpr uint32_t kRangeText = 4027;
constexpr uint32_t kInvalidAddressText = 4029;
constexpr uint32_t kBlankAddressText = 4030;
const char* const kAddressErrorCaption = "Address Error";

const char* const kDsrOnNote = "Verify the processor.\r\n(Try disabling if you can't get the PC to find the target)";
const char* const kDsrOffNote = "Assume a valid target is connected.";
const char* const kNoNegotiationNote = "(Will use 57600 or 115200 baud)";

// One choice of a drop-down: the text shown and the value stored for it. The order of the rows is
// the order of the combo's items, because comboValue uses the selected index to find the row.
struct ComboRow {
    const char* text;
    int32_t value;
};
constexpr ComboRow kComPorts[] = {{"COM1:", 1}, {"COM2:", 2}, {"COM3:", 3}, {"COM4:", 4},
                                  {"COM5:", 5}, {"COM6:", 6}, {"COM7:", 7}, {"COM8:", 8}};
constexpr ComboRow kDebugBauds[] = {{"2400", 2400},   {"4800", 4800},   {"9600", 9600},    {"19200", 19200},
                                    {"38400", 38400}, {"57600", 57600}, {"115200", 115200}};
// The values are not the numbers shown: they equal Windows' ONESTOPBIT (0) and TWOSTOPBITS (2).
constexpr ComboRow kStopBitRows[] = {{"1", 0}, {"2", 2}};
constexpr ComboRow kMaxBauds[] = {{"57600", 57600}, {"115200", 115200}, {"230400", 230400}, {"460800", 460800}};

// Adds the rows and selects the one that holds the value. A value in no row selects the first: 300
// among the debug bauds shows "2400", and closing with OK then stores 2400.
template <size_t N>
void fillCombo(HWND combo, const ComboRow (&rows)[N], int32_t value)
{
    int chosen = 0;
    for (size_t row = 0; row < N; ++row) {
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows[row].text));
        if (rows[row].value == value && chosen == 0)
            chosen = static_cast<int>(row);
    }
    ::SendMessageA(combo, CB_SETCURSEL, chosen, 0);
}

// CB_GETCURSEL gives -1 when nothing is selected; that, like an index past the table, falls back
// to the first row, so the result is one of the table's values.
template <size_t N>
int32_t comboValue(HWND combo, const ComboRow (&rows)[N])
{
    const LRESULT row = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
    return rows[row >= 0 && static_cast<size_t>(row) < N ? row : 0].value;
}

// Moves a child by dy pixels at its top and its bottom.
void moveChildEdges(HWND dialog, HWND child, int topBy, int bottomBy)
{
    RECT area{};
    ::GetWindowRect(child, &area);
    // MoveWindow places a child in its parent's client coordinates, while GetWindowRect gives
    // screen ones; both corners are mapped as two points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
    ::MoveWindow(child, area.left, area.top + topBy, area.right - area.left,
                 (area.bottom + bottomBy) - (area.top + topBy), TRUE);
}

// Used by cDiscovery to start, poll and end a search. It is read at each of these calls, so the
// set must not be replaced while a discovery dialog lives, or one set would start the search and
// another end it.
DiscoveryCalls gDiscoveryCalls = linkDiscoveryCalls();

// Discovery.
constexpr int kSelectButton = 102;
constexpr UINT_PTR kDiscoveryTimer = 1;
constexpr UINT kTickMs = 100;
// Ticks 1 to 49 poll and tick 50 ends the search, so it lasts about five seconds plus the time
// spent in the polls.
constexpr int kLastTick = 50;
constexpr uint16_t kDiscoveryPort = 4242;
// The text buffers are one byte larger, for the terminator. The poll call is given no sizes, so a
// poll function has to keep each text within that length.
constexpr int kReplyTextSize = 255;
constexpr int kListMargin = 28;
constexpr uint32_t kNoLoaderAnswered = 5149;
struct Column {
    const char* title;
    int width;
};
// The columns stand in the order of the poll call's five texts, and cmSelect fills texts_ in the
// same order. kAddressColumn indexes both the reply and the list, so a change of order has to be
// made in all of them.
constexpr Column kColumns[] = {
    {"Name", 150}, {"IP Address", 150}, {"Control Port", 80}, {"Status", 150}, {"MAC Address", 150}};
constexpr int kAddressColumn = 1;

} // namespace

DiscoveryCalls linkDiscoveryCalls()
{
    return {tcStartDiscovery, tcPollDiscovery, tcEndDiscovery};
}

DiscoveryCalls setDiscoveryCalls(const DiscoveryCalls& calls)
{
    DiscoveryCalls previous = gDiscoveryCalls;
    gDiscoveryCalls = calls;
    return previous;
}

// ---- The check buttons with notes.

TDSRCheckButton::TDSRCheckButton(TWindow* parent, uint32_t id, uint32_t noteId) : TCheckBox(parent, id), noteId_(noteId)
{
}

// The table is returned by reference and refers to the entries and to the base class's table, so
// both are static and built on the first call.
const TResponseTable& TDSRCheckButton::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnNotify(0, BN_CLICKED, &TDSRCheckButton::bnClicked),
    };
    static const TResponseTable table{&TCheckBox::GetResponseTable(), entries, std::size(entries)};
    return table;
}

// Kept apart from the click handler because checking the box from code sends no BN_CLICKED:
// SetupWindow calls this itself after it has set the box.
void TDSRCheckButton::writeNote()
{
    if (TWindow* parent = GetParentObject())
        SetDlgItemTextA(parent->GetHandle(), static_cast<int>(noteId_),
                        GetCheck() == BST_CHECKED ? kDsrOnNote : kDsrOffNote);
}

void TDSRCheckButton::bnClicked()
{
    writeNote();
}

TMBRCheckButton::TMBRCheckButton(TWindow* parent, uint32_t id, uint32_t noteId) : TCheckBox(parent, id), noteId_(noteId)
{
}

const TResponseTable& TMBRCheckButton::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnNotify(0, BN_CLICKED, &TMBRCheckButton::bnClicked),
    };
    static const TResponseTable table{&TCheckBox::GetResponseTable(), entries, std::size(entries)};
    return table;
}

void TMBRCheckButton::bnClicked()
{
    TWindow* parent = GetParentObject();
    if (!parent)
        return;
    // The box turns negotiation off, so checked means that the maximum baud controls are disabled.
    // The box is itself disabled over TCP, so a click here implies the serial link.
    const bool off = GetCheck() == BST_CHECKED;
    SetDlgItemTextA(parent->GetHandle(), static_cast<int>(noteId_), off ? kNoNegotiationNote : "");
    for (int id : kEnabledWhileNegotiating)
        ::EnableWindow(GetDlgItem(parent->GetHandle(), id), !off);
}

// ---- The options dialog.

cDlgTargetOpt::cDlgTargetOpt(TWindow* parent)
    : cDialogOpt(parent, "DIALOG_COMMOPT", kCommOptionsHelp), bauds_(getLoaderBaudRates())
{
    // working_ is this dialog's own copy. It is read before the window exists because SetupWindow
    // fills the controls from it, and it reaches the stored options only through setTargetOptions
    // in CanClose.
    getTargetOptions(working_);
    // The button objects get the dialog as their parent and are not deleted here. Only this
    // pointer is kept, since SetupWindow needs its writeNote; the others are reached by their ids.
    dsrCheck_ = new TDSRCheckButton(this, kVerifyDsr, kDsrNote);
    new TMBRCheckButton(this, kNoNegotiation, kNegotiationNote);
    new TRadioButton(this, kTcpRadio);
    new TRadioButton(this, kSerialRadio);
}

const TResponseTable& cDlgTargetOpt::GetResponseTable() const
{
    using D = cDlgTargetOpt;
    static const TResponseEntry entries[] = {
        OnCommand(kDiscoverButton, &D::cmDiscovery),
        OnEnable(kTcpRadio, &D::ceLinkKind),
        OnEnable(kSerialRadio, &D::ceLinkKind),
    };
    static const TResponseTable table{&cDialogOpt::GetResponseTable(), entries, std::size(entries)};
    return table;
}

void cDlgTargetOpt::SetupWindow()
{
    cDialogOpt::SetupWindow();
    fillCombo(item(kComPort), kComPorts, working_.comPort);
    // The rate shown comes from the loader rates, not from working_.biosBaud; CanClose writes the
    // choice to both.
    fillCombo(item(kDebugBaud), kDebugBauds, bauds_.bios);
    fillCombo(item(kMaxBaud), kMaxBauds, working_.maxNegotiatedBaud);
    fillCombo(item(kStopBits), kStopBitRows, working_.stopBits);

    check(kVerifyDsr, working_.verifyDsr != 0);
    dsrCheck_->writeNote();
    check(kNoNegotiation, working_.disableBaudNegotiation != 0);
    uint8_t useConverter = 0;
    int32_t delay = 0;
    tcGetUsbSerialOptions(useConverter, delay);
    check(kUsbConverter, useConverter != 0);

    if (gEnableTcp) {
        SendDlgItemMessageA(GetHandle(), kAddressEdit, EM_LIMITTEXT, kAddressLimit, 0);
        SendDlgItemMessageA(GetHandle(), kNameEdit, EM_LIMITTEXT, kNameLimit, 0);
        SendDlgItemMessageA(GetHandle(), kPortEdit, EM_LIMITTEXT, kPortTextLimit, 0);
        setItemText(kAddressEdit, working_.netAddress);
        char port[16];
        std::snprintf(port, sizeof port, "%d", static_cast<int>(working_.tcpPort));
        setItemText(kPortEdit, port);
        // The stored name may fill its array without a terminator. The buffer is one byte longer
        // and zeroed, so the copied text ends in any case.
        char name[sizeof working_.tcpName + 1] = "";
        std::memcpy(name, working_.tcpName, sizeof working_.tcpName);
        setItemText(kNameEdit, name);
        check(kTcpRadio, working_.useTcp != 0);
        check(kSerialRadio, working_.useTcp == 0);
    } else {
        // The serial radio is set even when the stored options say TCP; CanClose reads the radio,
        // so closing with OK then stores the serial link.
        check(kSerialRadio, true);
        check(kTcpRadio, false);
        hideTcpPart();
    }
    // Has to follow the settings above, because it reads the TCP radio and the negotiation box.
    applyEnabling();
    // Comes after hideTcpPart, which changes the height of the dialog.
    centre();
}

void cDlgTargetOpt::hideTcpPart()
{
    for (int id : kTcpPart)
        if (HWND control = item(id))
            ::ShowWindow(control, SW_HIDE);
    // The top edge goes down by 145 and the height shrinks by as much, so the bottom edge stays: a
    // top of 100 with a height of 500 becomes 245 with 355, both ending at 600.
    RECT frame{};
    ::GetWindowRect(GetHandle(), &frame);
    ::MoveWindow(GetHandle(), frame.left, frame.top + kDialogTopDown, frame.right - frame.left,
                 frame.bottom - frame.top - kDialogTopDown, FALSE);
    if (HWND group = item(kSerialGroup)) {
        moveChildEdges(GetHandle(), group, -kSerialGroupTopUp, -kSerialGroupBottomUp);
        ::SetWindowPos(group, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    // Both edges move by the same amount, so these controls keep their size, unlike the group
    // above.
    for (int id : kSerialControls)
        if (HWND control = item(id))
            moveChildEdges(GetHandle(), control, -kSerialControlsUp, -kSerialControlsUp);
    (void)kTcpGroup;
}

void cDlgTargetOpt::applyEnabling()
{
    const bool tcp = isChecked(kTcpRadio);
    for (int id : kEnabledWithTcp)
        enableItem(id, tcp);
    for (int id : kEnabledWithoutTcp)
        enableItem(id, !tcp);
    // Needs the serial link and negotiation together: over TCP these stay disabled whatever the
    // negotiation box says.
    for (int id : kEnabledWhileNegotiating)
        enableItem(id, !tcp && !isChecked(kNoNegotiation));
}

// The radios have no click handler of their own; the enabling request is what brings the other
// controls in line with the chosen link. Both radios ask, and the work is done for the TCP radio
// alone so that it is not done twice.
void cDlgTargetOpt::ceLinkKind(TCommandEnabler& enabler)
{
    enabler.Enable(true);
    if (enabler.GetId() != kTcpRadio)
        return;
    applyEnabling();
    if (TFrameWindow* frame = getMainFrame())
        setIncludeRst28Check(frame, gIncludeRst28 != 0);
}

// Checks the address, then the port, and stops at the first field refused. The port is written
// only on success, so after false the caller's value is unchanged. The name is not checked.
bool cDlgTargetOpt::validTcpFields(uint16_t& port)
{
    const std::string address = itemText(kAddressEdit);
    if (address.empty()) {
        refuseField(kAddressEdit, loadResourceString(kBlankAddressText), kAddressErrorCaption);
        return false;
    }
    if (inet_addr(address.c_str()) == INADDR_NONE) {
        refuseField(kAddressEdit, loadResourceString(kInvalidAddressText), kAddressErrorCaption);
        return false;
    }
    long number = 0;
    // 1 and 65535 pass, 0 and 65536 are refused. The range test is what keeps the cast to 16 bits
    // below from losing digits.
    if (!readDecimalField(itemText(kPortEdit), number) || number < kLowestPort || number > kHighestPort) {
        refuseField(kPortEdit, formatNumberedText(kRangeText, "Port", int(kLowestPort), int(kHighestPort)),
                    kAddressErrorCaption);
        return false;
    }
    port = static_cast<uint16_t>(number);
    return true;
}

// Gathers the controls into working_ and replaces the stored options only when the fields pass.
// False keeps the dialog open, with the refused field already reported by validTcpFields.
bool cDlgTargetOpt::CanClose()
{
    working_.comPort = comboValue(item(kComPort), kComPorts);
    working_.stopBits = comboValue(item(kStopBits), kStopBitRows);
    const int32_t debugBaud = comboValue(item(kDebugBaud), kDebugBauds);
    working_.biosBaud = debugBaud;
    working_.maxNegotiatedBaud = comboValue(item(kMaxBaud), kMaxBauds);
    // Compared before setTargetOptions below; after it the stored rate would equal the new one and
    // the change would go unnoticed.
    if (debugBaud != gTargetOptions.biosBaud)
        invalidateBios();

    working_.useTcp = isChecked(kTcpRadio);
    // Without "EnableTCP" the TCP fields were never filled nor shown: the
    // stored address, name and port stay as they are.
    if (gEnableTcp) {
        copyTextField(working_.netAddress, itemText(kAddressEdit).c_str(), sizeof working_.netAddress);
        copyTextField(working_.tcpName, itemText(kNameEdit).substr(0, kNameLimit).c_str(),
                      sizeof working_.tcpName);
    }
    bool valid = true;
    // Starts as the stored port, which therefore stays when TCP is not enabled or when the text
    // over serial is no port: with 5000 stored, "70000" leaves 5000.
    uint16_t port = working_.tcpPort;
    if (gEnableTcp && working_.useTcp) {
        valid = validTcpFields(port);
    } else if (gEnableTcp) {
        // Over serial the port is kept only when it is one.
        long number = 0;
        if (readDecimalField(itemText(kPortEdit), number) && number >= kLowestPort && number <= kHighestPort)
            port = static_cast<uint16_t>(number);
    }
    if (valid) {
        working_.tcpPort = port;
        working_.verifyDsr = isChecked(kVerifyDsr);
        working_.disableBaudNegotiation = isChecked(kNoNegotiation);
        try {
            setTargetOptions(working_);
            // Only the last rate can be edited here; the other two go back as the constructor read
            // them.
            setLoaderBaudRates(bauds_.coldLoader, bauds_.pilotBios, debugBaud);
            uint8_t useConverter = 0;
            int32_t delay = 0;
            // The setter takes both values, so the delay in force is read first and handed back;
            // the converter flag read with it is replaced by the box.
            tcGetUsbSerialOptions(useConverter, delay);
            tcSetUsbSerialOptions(isChecked(kUsbConverter), delay);
        } catch (const xErr& error) {
            error.showAsError(GetHandle());
        }
    }
    if (gCurrentProject)
        gCurrentProject->writeComm();
    return valid;
}

void cDlgTargetOpt::cmDiscovery()
{
    try {
        cDiscovery discovery(this);
        discovery.Execute();
        // The object outlives its window, so the chosen texts can still be read here. They go only
        // into the edit controls and are checked like typed ones in CanClose; without a choice the
        // fields keep their text.
        if (discovery.selected()) {
            setItemText(kAddressEdit, discovery.address().c_str());
            setItemText(kNameEdit, discovery.name().c_str());
            setItemText(kPortEdit, discovery.port().c_str());
        }
    } catch (const xErr& error) {
        // The box of a failed discovery names no link work in progress.
        const int32_t stage = gTargetStage;
        gTargetStage = 0;
        error.showAsError(gMainWindow ? gMainWindow->GetHandle() : nullptr);
        gTargetStage = stage;
        ::SetFocus(GetHandle());
    }
}

void runCommunicationsOptions(TWindow* parent)
{
    // Taken before the dialog, which may store another link kind. The block below destroys the
    // dialog before the two are compared, and only a change of kind marks the BIOS stale here.
    const bool usedTcp = targetLinkUsesTcp();
    {
        cDlgTargetOpt dialog(parent);
        dialog.Execute();
    }
    if (targetLinkUsesTcp() != usedTcp)
        setBiosStale(1);
    if (targetLinkUsesTcp())
        showConnectionStatus();
}

// ---- Discovery.

cDiscovery::cDiscovery(TWindow* parent) : cDialogOpt(parent, "DIALOG_DISCOVERY", 0)
{
    // The list view class must be registered before a dialog containing one is created, so this
    // runs in the constructor and not in SetupWindow. The static makes it run once in the process.
    static const bool ready = [] {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)ready;
}

cDiscovery::~cDiscovery()
{
    if (timerOn_ && GetHandle())
        KillTimer(kDiscoveryTimer);
    // Runs however the dialog ends, also when its window never came up, so an end function has to
    // accept a call without a start before it.
    gDiscoveryCalls.end();
}

const TResponseTable& cDiscovery::GetResponseTable() const
{
    using D = cDiscovery;
    static const TResponseEntry entries[] = {
        OnMessage(WM_TIMER, &D::evTimer),
        OnMessage(WM_NOTIFY, &D::evNotify),
        OnCommand(kSelectButton, &D::cmSelect),
    };
    static const TResponseTable table{&cDialogOpt::GetResponseTable(), entries, std::size(entries)};
    return table;
}

void cDiscovery::SetupWindow()
{
    cDialogOpt::SetupWindow();
    HWND view = list();
    ListView_SetExtendedListViewStyle(view, LVS_EX_FULLROWSELECT);
    for (size_t column = 0; column < std::size(kColumns); ++column) {
        LVCOLUMNA entry{};
        entry.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        entry.pszText = const_cast<char*>(kColumns[column].title);
        entry.cx = kColumns[column].width;
        entry.iSubItem = static_cast<int>(column);
        ::SendMessageA(view, LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&entry));
    }
    // The list takes the full width and leaves 28 pixels free at the bottom: a client 300 high
    // gives a list of 272.
    const TRect client = GetClientRect();
    ::MoveWindow(view, 0, 0, client.Width(), client.Height() - kListMargin, TRUE);
    // Ticks arrive through the message loop, so the first poll comes after the start call below
    // although the timer is set first.
    timerOn_ = SetTimer(kDiscoveryTimer, kTickMs);
    // Stays disabled until evTimer adds the first row.
    enableItem(kSelectButton, false);
    gDiscoveryCalls.start(kDiscoveryPort);
}

// The same loader may answer several polls; its address decides whether it already has a row. The
// rows of the list are the only record of earlier replies, and the texts are compared exactly.
bool cDiscovery::listed(const char* address) const
{
    char text[kReplyTextSize + 1];
    for (int row = 0; row < rows_; ++row) {
        text[0] = '\0';
        ListView_GetItemText(list(), row, kAddressColumn, text, sizeof text);
        if (std::strcmp(text, address) == 0)
            return true;
    }
    return false;
}

LRESULT cDiscovery::evTimer(WPARAM id, LPARAM)
{
    if (id != kDiscoveryTimer)
        return 0;
    ::SetCursor(LoadCursor(nullptr, IDC_APPSTARTING));
    if (++ticks_ >= kLastTick) {
        ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
        // The search is over, and the timer is stopped before the throw below. With rows found,
        // the dialog stays open for a choice and no longer polls.
        KillTimer(kDiscoveryTimer);
        timerOn_ = false;
        if (rows_ == 0)
            throw xTCErr(kNoLoaderAnswered, "gui\\vrxopt", 1751);
        return 0;
    }
    // Stopped during the poll and set again afterwards, so no new tick falls due while a slow poll
    // runs and the 100 ms count from its end.
    KillTimer(kDiscoveryTimer);
    char reply[5][kReplyTextSize + 1] = {};
    gDiscoveryCalls.poll(reply[0], reply[1], reply[2], reply[3], reply[4]);
    // The buffers are zeroed on every tick, so five empty texts mean that nothing answered; one
    // filled text is enough for a reply.
    const bool any = reply[0][0] || reply[1][0] || reply[2][0] || reply[3][0] || reply[4][0];
    if (any && !listed(reply[kAddressColumn])) {
        LVITEMA entry{};
        entry.mask = LVIF_TEXT;
        entry.iItem = rows_;
        entry.pszText = reply[0];
        // The insertion sets the first column only. The index it returns is used for the others,
        // because a sorting list may put the row elsewhere than asked.
        const int row = static_cast<int>(::SendMessageA(list(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&entry)));
        for (int column = 1; column < 5; ++column)
            ListView_SetItemText(list(), row, column, reply[column]);
        ++rows_;
        enableItem(kSelectButton, true);
    }
    timerOn_ = SetTimer(kDiscoveryTimer, kTickMs);
    return 0;
}

LRESULT cDiscovery::evNotify(WPARAM, LPARAM lParam)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // A double-click does the same as the Select button. cmSelect looks for a selected row itself,
    // so where the click fell needs no test here.
    if (header && header->idFrom == 101 && header->code == NM_DBLCLK)
        cmSelect();
    return 0;
}

void cDiscovery::cmSelect()
{
    const int row = ListView_GetNextItem(list(), -1, LVNI_SELECTED);
    if (row < 0)
        return;
    char text[kReplyTextSize + 1];
    // The texts are copied before Destroy, since the list goes with the window and cmDiscovery
    // reads them after Execute has returned.
    for (int column = 0; column < 5; ++column) {
        text[0] = '\0';
        ListView_GetItemText(list(), row, column, text, sizeof text);
        texts_[column] = text;
    }
    selected_ = true;
    Destroy(IDOK);
}
