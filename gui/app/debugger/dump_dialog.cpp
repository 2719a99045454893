// The memory dump dialog and its buttons.
#include "gui/app/debugger/dump_dialog.h"

#include "compcore/base/exceptions.h"
#include "compcore/codegen/emission.h"
#include "compcore/diag/cc_er.h"
#include "compcore/link/tc_requests.h"
#include "compcore/tables/compiler_options.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/files/file_dialogs.h"
#include "gui/app/shell/center_over.h"
#include "gui/app/shell/help.h"
#include "gui/app/shell/language_library.h"
#include "gui/debugwin/dump_window.h"
#include "gui/debugwin/hex_field.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textstore/wait_cursor.h"
#include "gui/textwin/combo_list.h"
#include "platform/services/busy_lines.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// Room for the 12 characters kAddressLimit lets into the combo and the terminator.
char gDumpAddressText[13] = "";
char gDumpFileName[260] = "";
char gDumpDirectory[260] = "";
int32_t gDumpToFile = 0;
int32_t gDumpRoot = 1;
int32_t gDumpPhysical = 0;
int32_t gDumpFlash = 0;

namespace {

// These ids must match the controls of the DIALOG_DUMP template, since the control objects, the
// button handlers and the enablers all bind by them.
constexpr uint32_t kAddressCombo = 102;
constexpr uint32_t kFileCheck = 103;
constexpr uint32_t kFileCombo = 104;
constexpr uint32_t kLengthEdit = 105;
constexpr uint32_t kRootRadio = 108;
constexpr uint32_t kPhysRadio = 109;
constexpr uint32_t kFlashRadio = 111;
constexpr uint32_t kBrowseButton = 112;
constexpr uint32_t kAddressLabel = 113;
constexpr uint32_t kLengthLabel = 114;
constexpr uint32_t kFileLabel = 115;
constexpr uint32_t kCodeSpaceRadio = 116;
constexpr uint32_t kDataSpaceRadio = 117;
constexpr uint32_t kHelpCommand = 123;
constexpr uint32_t kHelpContext = 0x1001000;

constexpr int kAddressLimit = 12;
constexpr int kFileLimit = 260;
// The whole field: a page and an offset each in C's 0x form take 11
// characters, and a text cut short would name another address.
constexpr int kAddressReadLimit = kAddressLimit;
// Nine characters keep the number within a 32-bit long: 999999999 is the largest that can be
// typed.
constexpr int kLengthReadLimit = 9;
// One digit more than FFFFF needs, so the digit count alone is not enough: 100000 has six digits
// and only the test against kPhysicalEnd refuses it.
constexpr int kPhysicalDigits = 6;
// The physical memory the CPUs address: 1 MB.
constexpr uint32_t kPhysicalEnd = 0x100000;
// A plain logical address must lie below this; from here on parseDumpAddress accepts an offset
// only with a page before it.
constexpr uint32_t kXmemWindowStart = 0xE000;
constexpr long kDefaultLength = 128;
// The step between two calls of showMemoryDumpAt in a file dump; a length is rounded up to a
// multiple of it.
constexpr long kBlockBytes = 128;
// Must stay within 16 bits, since tcReadPhysical is given the count as uint16_t.
constexpr int32_t kFlashChunk = 4096;

constexpr uint32_t kCannotCreate = 782;
constexpr uint32_t kBadPhysicalAddress = 4016;
constexpr uint32_t kBadLogicalAddress = 4017;
constexpr uint32_t kBadWindowAddress = 4053;
// The furthest the dump window's first row goes: its rows end with the
// physical memory, as its scroll bar does.
constexpr uint32_t kLastWindowAddress = kPhysicalEnd - kDumpBytes;
constexpr const char* kAddressErrorCaption = "Address Error";
// Pairs of description and pattern, each ended by a NUL. The last written NUL and the literal's
// own terminator form the double NUL that ends the list for Windows.
constexpr const char* kFileFilter = "Binary Files (*.bin)\0*.bin\0All Files (*.*)\0*.*\0";

// unique_ptr calls this for a non-null pointer only, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A hexadecimal number at the start of the text (after blanks), plain or in
// C's 0x form: its value and the text after it; false when no digit is there.
bool leadingHex(const char*& text, uint64_t& value)
{
    while (*text == ' ')
        ++text;
    return readHexNumber(text, value) > 0;
}

// The busy box with Cancel for the life of a long step, unless one is
// already open.
class OwnBusyBox {
public:
    // Ownership is settled before the box is opened, because gBusyBoxOpen can no longer tell
    // afterwards whose box it is. A box opened further out stays open when this object goes.
    OwnBusyBox() : own_(!gBusyBoxOpen)
    {
        if (own_)
            openBusyBox(1, "", "");
    }
    ~OwnBusyBox()
    {
        if (own_)
            closeBusyBox();
    }
    // A copy would close the same box a second time.
    OwnBusyBox(const OwnBusyBox&) = delete;
    OwnBusyBox& operator=(const OwnBusyBox&) = delete;

private:
    bool own_;
};

// Empty texts and texts already held are left out, so repeated use of one address or file does not
// fill the list.
void addToHistory(cComboList& history, const char* text)
{
    if (*text && !history.holds(text))
        history.add(text);
}

// Selects the entry equal to the text, else the first.
void selectEntry(TComboBox& combo, const char* text)
{
    // Stays -1 for an empty list, and then nothing is selected.
    int selected = combo.GetCount() > 0 ? 0 : -1;
    for (int i = 0; i < combo.GetCount(); ++i)
        if (combo.GetString(i) == text)
            selected = i;
    if (selected >= 0)
        combo.SetSelIndex(selected);
}

// The limit is in characters without the terminator, hence the extra byte; longer text is cut. The
// buffer starts zeroed, so a failed read gives an empty string.
std::string controlText(HWND dialog, int id, int limit)
{
    std::vector<char> text(static_cast<size_t>(limit) + 1);
    GetDlgItemTextA(dialog, id, text.data(), limit + 1);
    return text.data();
}

void addressError(HWND owner, uint32_t message)
{
    showModalBox(owner, loadResourceString(message), kAddressErrorCaption, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

// Back to a logical dump shown in the window; the file name, folder and address texts are left
// alone.
void resetDumpSwitches()
{
    gDumpToFile = 0;
    gDumpRoot = 1;
    gDumpPhysical = 0;
    gDumpFlash = 0;
}

// ---- The buttons

template <class Base>
cDumpButton<Base>::cDumpButton(cDlgDump& dialog, uint32_t id, Click click)
    : Base(&dialog, id), dialog_(dialog), click_(click)
{
}

// The static table exists once for each Base and is linked to the table of Base, so messages not
// listed here are still looked up there.
template <class Base>
const TResponseTable& cDumpButton<Base>::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnNotify(0, BN_CLICKED, &cDumpButton::clicked),
    };
    static const TResponseTable table{&Base::GetResponseTable(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

// Calls the dialog method given at construction; the buttons hold no dialog logic themselves.
template <class Base>
void cDumpButton<Base>::clicked()
{
    (dialog_.*click_)();
}

TFileCheckButton::TFileCheckButton(cDlgDump& dialog)
    : cDumpButton(dialog, kFileCheck, &cDlgDump::fileCheckClicked)
{
}
// Sits on the flash radio button, not on the file check box.
TFileRadioButton::TFileRadioButton(cDlgDump& dialog) : cDumpButton(dialog, kFlashRadio, &cDlgDump::flashClicked) {}
// Root and physical share modeClicked, which needs to know only whether flash mode is being left.
TRootRadioButton::TRootRadioButton(cDlgDump& dialog) : cDumpButton(dialog, kRootRadio, &cDlgDump::modeClicked) {}
TPhysRadioButton::TPhysRadioButton(cDlgDump& dialog) : cDumpButton(dialog, kPhysRadio, &cDlgDump::modeClicked) {}
TBrowseButton::TBrowseButton(cDlgDump& dialog) : cDumpButton(dialog, kBrowseButton, &cDlgDump::browseClicked) {}

// ---- The dialog

cDlgDump::cDlgDump(TWindow* parent)
    : TDialog(parent, "DIALOG_DUMP", gResourceModule), fileCheck_(*this), codeSpaceRadio_(this, kCodeSpaceRadio),
      dataSpaceRadio_(this, kDataSpaceRadio), rootRadio_(*this), physRadio_(*this), flashRadio_(*this),
      browseButton_(*this), addressCombo_(this, kAddressCombo), fileCombo_(this, kFileCombo),
      lengthEdit_(this, kLengthEdit), addressLabel_(this, kAddressLabel), lengthLabel_(this, kLengthLabel),
      fileLabel_(this, kFileLabel), flashSize_(static_cast<int32_t>(flashSizeFromMacro()))
{
    fileData_.lStructSize = sizeof fileData_;
    fileData_.lpstrFilter = kFileFilter;
    fileData_.Flags = OFN_HIDEREADONLY;
    // The save dialog writes its result straight into the member buffer, where browseClicked reads
    // it.
    fileData_.lpstrFile = fileBuffer_;
    fileData_.nMaxFile = sizeof fileBuffer_;
    // With a null folder Windows picks the starting folder itself.
    fileData_.lpstrInitialDir = gDumpDirectory[0] ? gDumpDirectory : nullptr;
    gDumpAddressText[0] = '\0';
}

// Closes the flash file when it was opened but never written. After writeFlashCopy the handle is
// invalid again, so it is not closed twice.
cDlgDump::~cDlgDump()
{
    if (flashFile_ != INVALID_HANDLE_VALUE)
        CloseHandle(flashFile_);
}

const TResponseTable& cDlgDump::GetResponseTable() const
{
    // Controls that make sense only together share one enabler, so a field, its label and its
    // button change state as a group.
    static const TResponseEntry entries[] = {
        OnEnable(kLengthEdit, &cDlgDump::ceLength),    OnEnable(kLengthLabel, &cDlgDump::ceLength),
        OnEnable(kFileCombo, &cDlgDump::ceFile),       OnEnable(kBrowseButton, &cDlgDump::ceFile),
        OnEnable(kFileLabel, &cDlgDump::ceFile),       OnEnable(kAddressCombo, &cDlgDump::ceAddress),
        OnEnable(kFileCheck, &cDlgDump::ceAddress),    OnEnable(kAddressLabel, &cDlgDump::ceAddress),
        OnEnable(kCodeSpaceRadio, &cDlgDump::ceSpace), OnEnable(kDataSpaceRadio, &cDlgDump::ceSpace),
        OnCommand(kHelpCommand, &cDlgDump::cmHelp),
    };
    static const TResponseTable table{&TDialog::Table(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

void cDlgDump::SetupWindow()
{
    // Must come first: it creates the child windows that the calls below fill and check.
    TDialog::SetupWindow();
    addressCombo_.LimitText(kAddressLimit);
    gDumpHistory.fillComboBox(addressCombo_.GetHandle());
    selectEntry(addressCombo_, gDumpAddressText);
    gFileHistory.fillComboBox(fileCombo_.GetHandle());
    selectEntry(fileCombo_, gDumpFileName);
    fileCombo_.LimitText(kFileLimit);
    centerOver(GetParentObject(), this);
    fileCheck_.SetCheck(gDumpToFile ? BST_CHECKED : BST_UNCHECKED);
    rootRadio_.SetCheck(gDumpRoot ? BST_CHECKED : BST_UNCHECKED);
    physRadio_.SetCheck(gDumpPhysical ? BST_CHECKED : BST_UNCHECKED);
    flashRadio_.SetCheck(gDumpFlash ? BST_CHECKED : BST_UNCHECKED);
    // Without separate instruction and data space the code radio is checked, and ceSpace keeps
    // both space radios disabled.
    const bool codeSpace = !gSeparateInstData || gDumpCodeSpace;
    codeSpaceRadio_.SetCheck(codeSpace ? BST_CHECKED : BST_UNCHECKED);
    dataSpaceRadio_.SetCheck(codeSpace ? BST_UNCHECKED : BST_CHECKED);
    // Last, because the enablers read the check marks set above.
    UpdateControlEnablers();
}

std::string cDlgDump::lengthText() const
{
    return controlText(GetHandle(), kLengthEdit, kLengthReadLimit);
}

void cDlgDump::setLengthText(const char* text)
{
    SetDlgItemTextA(GetHandle(), kLengthEdit, text);
}

void cDlgDump::ceLength(TCommandEnabler& enabler)
{
    // A length counts only for a file dump, and a flash copy has its fixed length, so the field is
    // closed in flash mode.
    enabler.Enable(flashRadio_.GetCheck() != BST_CHECKED && fileCheck_.GetCheck() == BST_CHECKED);
}

void cDlgDump::ceFile(TCommandEnabler& enabler)
{
    enabler.Enable(fileCheck_.GetCheck() == BST_CHECKED);
}

void cDlgDump::ceAddress(TCommandEnabler& enabler)
{
    // A flash copy starts at physical address 0, so no address is asked for, and the file check
    // box must stay checked.
    enabler.Enable(flashRadio_.GetCheck() != BST_CHECKED);
}

void cDlgDump::ceSpace(TCommandEnabler& enabler)
{
    enabler.Enable(gSeparateInstData && rootRadio_.GetCheck() == BST_CHECKED);
}

void cDlgDump::cmHelp()
{
    showHelp(GetHandle(), kHelpContext);
}

// Unchecking remembers which file entry was selected and checking selects it again. A length
// already typed is kept; only an empty one gets the default.
void cDlgDump::fileCheckClicked()
{
    if (fileCheck_.GetCheck() == BST_CHECKED) {
        fileCombo_.SetSelIndex(fileCheck_.rememberedIndex);
        if (lengthText().empty())
            setLengthText("128");
    } else {
        fileCheck_.rememberedIndex = fileCombo_.GetSelIndex();
    }
    UpdateControlEnablers();
}

// A flash copy goes to a file and covers the whole flash, so the file box is checked, the size
// filled in and the address selection dropped. flashMode_ tells modeClicked later that these
// settings must be undone.
void cDlgDump::flashClicked()
{
    fileCheck_.Check();
    flashMode_ = 1;
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(flashSize_));
    setLengthText(text);
    addressCombo_.SetSelIndex(-1);
    UpdateControlEnablers();
}

// A change between root and physical keeps the file choice and the length. Only on leaving flash
// mode are they cleared, as flashClicked had set them.
void cDlgDump::modeClicked()
{
    if (!flashMode_) {
        UpdateControlEnablers();
        return;
    }
    fileCheck_.Uncheck();
    flashMode_ = 0;
    setLengthText("");
    UpdateControlEnablers();
}

void cDlgDump::browseClicked()
{
    // Starts the save dialog without a name from an earlier use.
    fileBuffer_[0] = '\0';
    if (!showSaveFileDialog(fileData_))
        return;
    const std::string chosen = fileBuffer_;
    // For C:\dumps\a.bin the folder becomes C:\dumps; a name without a separator gives an empty
    // folder.
    const size_t slash = chosen.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : chosen.substr(0, slash);
    std::snprintf(gDumpDirectory, sizeof gDumpDirectory, "%s", folder.c_str());
    // Set again because the constructor may have left it null. The global buffer outlives the
    // dialog, so the next one starts in the same folder.
    fileData_.lpstrInitialDir = gDumpDirectory;
    fileCombo_.SetText(chosen.c_str());
}

// Takes three forms: physical, page:offset and a plain logical offset. In hexadecimal, 12:3456 is
// page 12, offset 3456, while plain 1234 is page 0, offset 1234. An address out of range is
// reported and answered false, which keeps the dialog open through CanClose.
bool cDlgDump::parseDumpAddress()
{
    const std::string text = controlText(GetHandle(), kAddressCombo, kAddressReadLimit);
    std::snprintf(gDumpAddressText, sizeof gDumpAddressText, "%s", text.c_str());
    const char* at = text.c_str();
    // Twelve characters hold at most 48 bits of hexadecimal, so 64 bits cannot overflow before the
    // range checks.
    uint64_t value = 0;
    if (physRadio_.GetCheck() == BST_CHECKED) {
        // Digits and nothing else, "0x" before them allowed.
        const int digits = readHexNumber(at, value);
        // The test of *at refuses anything after the digits, so 1F400 passes and 1F400:0 does not.
        if (digits == 0 || digits > kPhysicalDigits || *at || value >= kPhysicalEnd) {
            addressError(GetHandle(), kBadPhysicalAddress);
            return false;
        }
        physicalAddress_ = static_cast<uint32_t>(value);
        logicalAddress_ = addr24FromPhysical(physicalAddress_);
        return true;
    }
    if (!leadingHex(at, value)) {
        addressError(GetHandle(), kBadLogicalAddress);
        return false;
    }
    if (*at == ':') {
        ++at;
        uint64_t offset = 0;
        // A page or an offset too large would name another address.
        if (value > 0xFF || !leadingHex(at, offset) || offset > 0xFFFF) {
            addressError(GetHandle(), kBadLogicalAddress);
            return false;
        }
        // The checks above bound both parts, so the casts cut nothing off.
        logicalAddress_ = makeAddr24(static_cast<uint8_t>(value), static_cast<uint16_t>(offset));
        gDumpLogicalAddress = logicalAddress_;
        gDumpShowPage = true;
        physicalAddress_ = addr24Physical(logicalAddress_);
        return true;
    }
    if (value >= kXmemWindowStart) {
        addressError(GetHandle(), kBadLogicalAddress);
        return false;
    }
    gDumpLogicalAddress = makeAddr24(0, static_cast<uint16_t>(value));
    gDumpShowPage = false;
    return true;
}

bool cDlgDump::openFlashFile()
{
    // CREATE_NEW fails when the file exists, so nothing is overwritten before the user has agreed.
    flashFile_ = CreateFileA(gDumpFileName, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (flashFile_ != INVALID_HANDLE_VALUE) {
        flashPending_ = 1;
        return true;
    }
    // No such file after the failure means that it cannot be created at all; false keeps the
    // dialog open for another name.
    if (GetFileAttributesA(gDumpFileName) == INVALID_FILE_ATTRIBUTES) {
        const std::string message = formatNumberedText(kCannotCreate, gDumpFileName);
        showModalBox(GetHandle(), message.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    char question[320];
    std::snprintf(question, sizeof question, "%s Exists. Overwrite?", gDumpFileName);
    if (showModalBox(GetHandle(), question, nullptr, MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
        flashFile_ =
            CreateFileA(gDumpFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // After Cancel the handle is still invalid and nothing is pending: the dialog closes and
    // writeFlashCopy returns at once.
    flashPending_ = flashFile_ != INVALID_HANDLE_VALUE ? 1 : 0;
    return true;
}

bool cDlgDump::dumpToFile(const char* fileName, long length)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName, "w"));
    if (!file) {
        const std::string message = formatNumberedText(kCannotCreate, fileName);
        showModalBox(GetHandle(), message.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    WaitCursor wait;
    // Dump rows start at multiples of 16.
    uint32_t address = physicalAddress_ & ~uint32_t{0xF};
    // The dump ends with the physical memory: it never wraps to its start.
    const uint32_t first = (gDumpPhysicalMode ? address : addr24Physical(gDumpLogicalAddress)) & ~uint32_t{0xF};
    // From FFF80 hexadecimal 128 bytes are left, so a length of 1000 gives one block there.
    const long room = first < kPhysicalEnd ? static_cast<long>(kPhysicalEnd - first) : 0;
    // Rounds up: 200 bytes become (200 + 127) / 128 = 2 blocks. Taking the smaller of length and
    // room first also keeps the sum from overflowing.
    const long blocks = (std::min(length, room) + kBlockBytes - 1) / kBlockBytes;
    // Declared outside the try block, so the box is still open while a cancel is caught and closes
    // on every way out.
    const OwnBusyBox box;
    try {
        for (long block = 0; block < blocks; ++block) {
            showMessage(0, "Writing %ld of %ld to %s", block * kBlockBytes, blocks * kBlockBytes, fileName);
            pollBusyBox();
            showMemoryDumpAt(address, true, file.get());
            // Only one of the two positions moves: the local address in physical mode, else
            // gDumpLogicalAddress, which stays moved after the dump.
            if (gDumpPhysicalMode)
                address += kBlockBytes;
            else
                gDumpLogicalAddress = dumpAddressMoved(gDumpLogicalAddress, kBlockBytes);
        }
    } catch (const xUserCancel&) {
        // Cancel ends the dump; the file keeps the blocks written.
    }
    return true;
}

// Does the work of the OK button: false keeps the dialog open so the input can be corrected.
// Window and file dumps happen here, while a flash copy only gets its file opened and is written
// after the dialog has closed.
bool cDlgDump::CanClose()
{
    const std::string name = controlText(GetHandle(), kFileCombo, kFileLimit - 1);
    std::snprintf(gDumpFileName, sizeof gDumpFileName, "%s", name.c_str());
    addToHistory(gFileHistory, gDumpFileName);
    const bool physical = physRadio_.GetCheck() == BST_CHECKED;
    gDumpPhysical = physical ? 1 : 0;
    // Must be set before any dump starts, since dumpToFile chooses its address by it.
    gDumpPhysicalMode = physical;
    // Before the address is parsed, because flash mode has none.
    if (flashRadio_.GetCheck() == BST_CHECKED)
        return openFlashFile();
    if (!parseDumpAddress())
        return false;
    // Zero stands for a dump to the window. An unchecked file box, an empty length and a typed 0
    // all lead there; text that is no number gives 128 bytes.
    long length = 0;
    if (fileCheck_.GetCheck() == BST_CHECKED) {
        const std::string text = lengthText();
        if (!text.empty() && std::sscanf(text.c_str(), "%ld", &length) != 1)
            length = kDefaultLength;
    }
    // A file ends with the memory; the window would show rows past it.
    if (length <= 0 && physical && (physicalAddress_ & ~uint32_t{0xF}) > kLastWindowAddress) {
        addressError(GetHandle(), kBadWindowAddress);
        return false;
    }
    // Only now, so that a refused address never enters the history.
    addToHistory(gDumpHistory, gDumpAddressText);
    gDumpRoot = rootRadio_.GetCheck() == BST_CHECKED ? 1 : 0;
    if (gSeparateInstData)
        gDumpCodeSpace = codeSpaceRadio_.GetCheck() == BST_CHECKED;
    if (length <= 0) {
        showMemoryDumpAt(physicalAddress_, false, nullptr);
        return true;
    }
    return dumpToFile(gDumpFileName, length);
}

// Copies flashSize_ bytes from physical address 0 into the file opened by openFlashFile, then
// closes it and clears the pending mark. A size of 0 leaves an empty file.
void cDlgDump::writeFlashCopy()
{
    if (!flashPending_)
        return;
    const bool ownBox = !gBusyBoxOpen;
    // Shared by the normal end and the exception path, so the box and the handle are released on
    // both.
    auto cleanUp = [&] {
        if (ownBox)
            closeBusyBox();
        CloseHandle(flashFile_);
        flashFile_ = INVALID_HANDLE_VALUE;
        flashPending_ = 0;
    };
    std::vector<uint8_t> buffer(kFlashChunk);
    try {
        if (ownBox)
            openBusyBox(1, "", "");
        int32_t remaining = flashSize_;
        int32_t chunk = std::min(kFlashChunk, flashSize_);
        int32_t offset = 0;
        while (remaining > 0) {
            showMessage(0, "Writing %ld of %ld to %s", static_cast<long>(offset), static_cast<long>(flashSize_),
                        gDumpFileName);
            pollBusyBox();
            tcReadPhysical(static_cast<uint32_t>(offset), static_cast<uint16_t>(chunk), buffer.data());
            DWORD written = 0;
            // A short write, as on a full disk, can return success, so the count is compared too.
            if (!WriteFile(flashFile_, buffer.data(), static_cast<DWORD>(chunk), &written, nullptr) ||
                written != static_cast<DWORD>(chunk)) {
                char text[64];
                std::snprintf(text, sizeof text, "Flash Write Error: %lu", GetLastError());
                showMessageBox(text, nullptr);
                break;
            }
            // Takes off a full chunk even after a shorter last one. For 10000 bytes the chunks are
            // 4096, 4096 and 1808, and remaining runs 5904, 1808, -2288, which ends the loop.
            remaining -= kFlashChunk;
            chunk = std::min(kFlashChunk, remaining);
            offset += kFlashChunk;
        }
    } catch (...) {
        // Cleans up before passing the exception on; a cancel thus reaches the caller of
        // runDumpDialog, and the file keeps the chunks written so far.
        cleanUp();
        throw;
    }
    cleanUp();
}

// After OK only a flash copy can still be due, as CanClose has already done the other dumps.
void runDumpDialog(TWindow* parent)
{
    cDlgDump dialog(parent);
    if (dialog.Execute() == IDOK)
        dialog.writeFlashCopy();
}
