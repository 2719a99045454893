// The register window: the target's registers below the execution point at
// every stop, kept like a log; a right-button click on a register opens a
// dialog that writes a new value back to the target.
#pragma once

#include "gui/debugwin/stop_block.h"
#include "gui/textwin/vrxcirc.h"
#include "platform/owl/controls.h"
#include "platform/owl/dialog.h"

#include <cstdint>
#include <memory>
#include <string>

struct TargetRegisters;
class cDlgRegChange;

class cTextRegister : public cTextCircular {
public:
    explicit cTextRegister(TWindow* parent);
    // A change dialog still open (the debug session ended under it) is
    // cancelled, and told that its window is gone.
    ~cTextRegister() override;

    void applyDisplayOptions() override;
    // The register a right-button click at the text position chooses: "A",
    // "BC", "DE", "HL", "IX", "IY", or "af", "bc", "de", "hl" for the
    // alternate registers; empty on a line without registers.
    std::string registerAt(uint32_t position);
    // The block of the stop shown last.
    StopBlock& stopBlock() { return block_; }

protected:
    // Applies the display options and, while a started program stands at
    // a stop, shows the registers the target reports.
    void SetupWindow() override;
    const TResponseTable& GetResponseTable() const override;

private:
    LRESULT onRightButtonDown(WPARAM, LPARAM);
    void cmHelp();
    // The identifier that holds the column, or that ends just before it,
    // with its first column; empty when there is none.
    std::string identifierAt(int line, int column, int& start);

    friend class cDlgRegChange;
    // The change dialog while it runs.
    cDlgRegChange* change_ = nullptr;
    // Expires with the window: what runs after the dialog asks it first.
    std::shared_ptr<char> life_ = std::make_shared<char>();
    StopBlock block_;
};

// Appends one block: the execution point, the flags with XPC, and the
// registers; the caret goes to the end. Shown again at the same stop, the
// block takes the place of the stop's block shown before.
void showRegisters(cTextRegister& window, const TargetRegisters& registers);
// "SZXHXVNC" with the letter of every clear bit (bit 7 first) blank.
void formatFlags(uint8_t flags, char* buffer);

// Asks for a register's new hexadecimal value and writes the registers to
// the target.
class cDlgRegChange : public TDialog {
public:
    cDlgRegChange(cTextRegister& parent, const std::string& name);
    ~cDlgRegChange() override;
    // The name as the prompt shows it ("BC'" for "bc").
    const std::string& name() const { return name_; }
    // The register window closed: the dialog ends without writing.
    void windowClosed();

protected:
    void SetupWindow() override;
    // Reads, checks and writes the value; false keeps the dialog open (and
    // writes nothing once the register window is gone).
    bool CanClose() override;

private:
    cTextRegister* window_;
    std::string name_;
    TStatic prompt_;
    TEdit value_;
};
