// The memory options dialogs: the sizes of the stacks, the heap and the
// reserved areas of root memory, and the two reserved memory sizes.
#pragma once

#include "gui/app/options/options_dialog.h"

#include <cstdint>

constexpr uint32_t kRootMapHelp = 0x1000B00;
constexpr uint32_t kReserveHelp = 0x1000C00;

class cRangeScroller;

// The dialog's copies of the values, each with its bar; OK hands them back.
class cDlgRootMap : public cDialogOpt {
public:
    explicit cDlgRootMap(TWindow* parent);

protected:
    void SetupWindow() override;
    bool CanClose() override;

private:
    uint16_t ustk_ = 0, astk_ = 0, heap_ = 0, free_ = 0;
    cRangeScroller* bars_[4];
};

class cDlgRsvOpt : public cDialogOpt {
public:
    explicit cDlgRsvOpt(TWindow* parent);

protected:
    void SetupWindow() override;
    bool CanClose() override;

private:
    uint16_t logrs_ = 0, logxs_ = 0;
    cRangeScroller* bars_[2];
};

// Commands 94 and 95.
void runRootMapOptions(TWindow* parent);
void runReserveOptions(TWindow* parent);
