// The disassemble-at dialog: asks for a code address and shows the
// disassembly window from there.
#pragma once

#include "platform/owl/controls.h"
#include "platform/owl/dialog.h"

#include <cstdint>

// The address text of the last OK.
extern char gDasmAddressText[13];

// "pp:*hhhh", "pp:hhhh" or "hhhh" (page 0, at most 0xDEF0), blanks around;
// false when the text is none of them (a field too wide, or text left over).
bool parseDasmAddress(const char* text, uint8_t& page, uint16_t& offset);

class cDlgDasm : public TDialog {
public:
    explicit cDlgDasm(TWindow* parent);

protected:
    void SetupWindow() override;
    // OK shows the disassembly at the address; a bad address or a failed
    // read is reported and keeps the dialog open.
    bool CanClose() override;
    const TResponseTable& GetResponseTable() const override;

private:
    void cmHelp();

    TComboBox addressCombo_;
};

// Command 84: runs the dialog over the parent.
void runDisassembleAtDialog(TWindow* parent);
