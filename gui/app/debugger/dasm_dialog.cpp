// The disassemble-at dialog.
#include "gui/app/debugger/dasm_dialog.h"

#include "compcore/base/addr24.h"
#include "compcore/base/exceptions.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/shell/center_over.h"
#include "gui/app/shell/help.h"
#include "gui/app/shell/language_library.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/debugwin/hex_field.h"
#include "gui/textwin/combo_list.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <cstdio>
#include <cstring>

char gDasmAddressText[13] = "";

namespace {

constexpr uint32_t kAddressCombo = 101;
constexpr uint32_t kHelpCommand = 123;
constexpr uint32_t kHelpContext = 0x1000600;
constexpr int kAddressLimit = 12;
constexpr uint32_t kBadAddress = 900;
// The highest offset shown without a page: the code below the xmem window.
constexpr unsigned kLastRootOffset = 0xDEF0;

} // namespace

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A field of one to `width` hexadecimal digits at the text, "0x" before
// them allowed; false when there is no digit or more digits than the field
// holds.
bool hexField(const char*& text, int width, unsigned& value)
{
    uint64_t read = 0;
    const int digits = readHexNumber(text, read);
    value = static_cast<unsigned>(read);
    return digits > 0 && digits <= width;
}

} // namespace

bool parseDasmAddress(const char* text, uint8_t& page, uint16_t& offset)
{
    const char* at = text;
    while (isBlank(*at))
        ++at;
    unsigned first = 0;
    unsigned second = 0;
    bool paged = false;
    // The first field may be a page (two digits) or an offset (four).
    const char* start = at;
    if (!hexField(at, 4, first))
        return false;
    if (*at == ':') {
        // A page has at most two digits.
        if (!hexField(start, 2, first))
            return false;
        ++at;
        if (*at == '*')
            ++at;
        if (!hexField(at, 4, second))
            return false;
        paged = true;
    }
    while (isBlank(*at))
        ++at;
    // Anything left over would be an address other than the one read.
    if (*at)
        return false;
    if (paged) {
        page = static_cast<uint8_t>(first);
        offset = static_cast<uint16_t>(second);
    } else {
        page = 0;
        offset = static_cast<uint16_t>(first < kLastRootOffset ? first : kLastRootOffset);
    }
    return true;
}

cDlgDasm::cDlgDasm(TWindow* parent)
    : TDialog(parent, "DIALOG_DASM", gResourceModule), addressCombo_(this, kAddressCombo)
{
}

const TResponseTable& cDlgDasm::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnCommand(kHelpCommand, &cDlgDasm::cmHelp),
    };
    static const TResponseTable table{&TDialog::Table(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

void cDlgDasm::cmHelp()
{
    showHelp(GetHandle(), kHelpContext);
}

void cDlgDasm::SetupWindow()
{
    TDialog::SetupWindow();
    addressCombo_.LimitText(kAddressLimit);
    gDasmHistory.fillComboBox(addressCombo_.GetHandle());
    int selected = addressCombo_.GetCount() > 0 ? 0 : -1;
    for (int i = 0; i < addressCombo_.GetCount(); ++i)
        if (addressCombo_.GetString(i) == gDasmAddressText)
            selected = i;
    if (selected >= 0)
        addressCombo_.SetSelIndex(selected);
    addressCombo_.SetEditSel(0, -1);
    centerOver(GetParentObject(), this);
}

bool cDlgDasm::CanClose()
{
    char text[kAddressLimit + 1] = "";
    GetDlgItemTextA(GetHandle(), kAddressCombo, text, sizeof text);
    std::snprintf(gDasmAddressText, sizeof gDasmAddressText, "%s", text);
    if (*text && !gDasmHistory.holds(text))
        gDasmHistory.add(text);
    uint8_t page = 0;
    uint16_t offset = 0;
    if (!parseDasmAddress(text, page, offset)) {
        showModalBox(GetHandle(), loadResourceString(kBadAddress), "Error", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    try {
        showDisassemblyAt(makeAddr24(page, offset));
    } catch (const xErr& error) {
        error.showAsError(gMainWindow ? gMainWindow->GetHandle() : nullptr);
        return false;
    }
    return true;
}

void runDisassembleAtDialog(TWindow* parent)
{
    cDlgDasm(parent).Execute();
}
