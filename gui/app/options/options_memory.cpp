// The memory options dialogs.
#include "gui/app/options/options_memory.h"

#include "compcore/tables/compiler_options.h"
#include "gui/app/options/range_scroller.h"

namespace {

// Lets the user step memory sizes with scroll bars, in two dialogs built alike. Each constructor
// reads the current options into fields and ties each bar to one field by pointer; the bars then
// change the fields directly, and CanClose hands them back to the options.
const char* const kHexFormat = "%Xh";
// The members are minimum, maximum, step and the logarithmic flag, so this bar has 0xFF00 / 0x100
// = 255 steps.
constexpr ScrollRange kUstkRange{0, 0xFF00, 0x100, 0};
constexpr ScrollRange kAstkRange{0, 0x4000, 0x10, 0};
constexpr ScrollRange kHeapRange{0, 0x8000, 0x100, 0};
constexpr ScrollRange kFreeRange{0, 0x8000, 0x100, 0};
constexpr ScrollRange kLogrsRange{0, 0xFF00, 0x100, 0};
constexpr ScrollRange kLogxsRange{0, 0xC000, 0x100, 0};

} // namespace

cDlgRootMap::cDlgRootMap(TWindow* parent) : cDialogOpt(parent, "DIALOG_ROOTMAP", kRootMapHelp)
{
    // The fields must be filled before SetupWindow, where each bar takes its position from its
    // field.
    getStackOptions(ustk_, astk_, heap_, free_);
    bars_[0] = new cRangeScroller(this, 105, &ustk_, 101, kHexFormat, kUstkRange);
    bars_[1] = new cRangeScroller(this, 106, &astk_, 102, kHexFormat, kAstkRange);
    bars_[2] = new cRangeScroller(this, 107, &heap_, 103, kHexFormat, kHeapRange);
    bars_[3] = new cRangeScroller(this, 108, &free_, 104, kHexFormat, kFreeRange);
}

void cDlgRootMap::SetupWindow()
{
    cDialogOpt::SetupWindow();
    for (cRangeScroller* bar : bars_)
        bar->setup();
}

bool cDlgRootMap::CanClose()
{
    // Set-up has already moved the fields onto their grids, so OK can store a changed value with
    // no bar touched: a ustk_ of 1234h comes back as 1200h.
    setStackOptions(ustk_, astk_, heap_, free_);
    return true;
}

cDlgRsvOpt::cDlgRsvOpt(TWindow* parent) : cDialogOpt(parent, "DIALOG_RSVOPT", kReserveHelp)
{
    getReserveOptions(logrs_, logxs_);
    bars_[0] = new cRangeScroller(this, 103, &logrs_, 101, kHexFormat, kLogrsRange);
    bars_[1] = new cRangeScroller(this, 104, &logxs_, 102, kHexFormat, kLogxsRange);
}

void cDlgRsvOpt::SetupWindow()
{
    cDialogOpt::SetupWindow();
    for (cRangeScroller* bar : bars_)
        bar->setup();
}

bool cDlgRsvOpt::CanClose()
{
    setReserveOptions(logrs_, logxs_);
    return true;
}

void runRootMapOptions(TWindow* parent)
{
    cDlgRootMap dialog(parent);
    dialog.Execute();
}

void runReserveOptions(TWindow* parent)
{
    cDlgRsvOpt dialog(parent);
    dialog.Execute();
}
