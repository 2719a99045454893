// The memory dump dialog: moves the dump window to an address, writes a
// hexadecimal dump of a number of bytes to a text file, or copies the
// target's whole flash into a binary file. Its switching controls are small
// button classes that report their clicks to the dialog.
#pragma once

#include "compcore/base/addr24.h"
#include "platform/owl/controls.h"
#include "platform/owl/dialog.h"

#include <windows.h>
#include <commdlg.h>

#include <cstdint>
#include <string>

// The texts and switches of the last OK (the switches are what 103, 108,
// 109 and 111 show when the dialog opens).
extern char gDumpAddressText[13];
extern char gDumpFileName[260];
// The folder of the file chosen by the last Browse that ended with OK.
extern char gDumpDirectory[260];
extern int32_t gDumpToFile;
extern int32_t gDumpRoot;
extern int32_t gDumpPhysical;
extern int32_t gDumpFlash;
// The switches as the main window starts them: to file off, root on,
// physical off, flash off.
void resetDumpSwitches();

class cDlgDump;

// A button of the dump dialog that reports its click to the dialog.
template <class Base>
class cDumpButton : public Base {
public:
    using Click = void (cDlgDump::*)();
    cDumpButton(cDlgDump& dialog, uint32_t id, Click click);

protected:
    const TResponseTable& GetResponseTable() const override;
    cDlgDump& dialog_;

private:
    void clicked();
    Click click_;
};

// "Dump to a file": remembers the file list's selection while unchecked.
class TFileCheckButton : public cDumpButton<TCheckBox> {
public:
    explicit TFileCheckButton(cDlgDump& dialog);
    int rememberedIndex = 0;
};
// Copy the whole flash.
class TFileRadioButton : public cDumpButton<TRadioButton> {
public:
    explicit TFileRadioButton(cDlgDump& dialog);
};
// Logical (root) addresses.
class TRootRadioButton : public cDumpButton<TRadioButton> {
public:
    explicit TRootRadioButton(cDlgDump& dialog);
};
// Physical addresses.
class TPhysRadioButton : public cDumpButton<TRadioButton> {
public:
    explicit TPhysRadioButton(cDlgDump& dialog);
};
// Chooses the file name with the save-file dialog.
class TBrowseButton : public cDumpButton<TButton> {
public:
    explicit TBrowseButton(cDlgDump& dialog);
};

class cDlgDump : public TDialog {
public:
    explicit cDlgDump(TWindow* parent);
    ~cDlgDump() override;

    // Copies the flash into the file that OK opened, when it did; runs once
    // the dialog window is gone. A failed read or Cancel in the busy box
    // closes the file and goes on to the caller.
    void writeFlashCopy();
    bool flashPending() const { return flashPending_ != 0; }

    // ---- The buttons' clicks.
    void fileCheckClicked();
    void flashClicked();
    void modeClicked();
    void browseClicked();

protected:
    void SetupWindow() override;
    // OK: checks the address and does the dump, or opens the flash copy's
    // file; false keeps the dialog open.
    bool CanClose() override;
    const TResponseTable& GetResponseTable() const override;

private:
    // Reads the address text in the chosen mode; on a bad address shows
    // 4016 or 4017 and answers false.
    bool parseDumpAddress();
    // Creates the flash copy's file, asking before an existing one is
    // replaced; false keeps the dialog open.
    bool openFlashFile();
    // Writes `length` bytes from the address as text lines.
    bool dumpToFile(const char* fileName, long length);
    void ceLength(TCommandEnabler& enabler);
    void ceFile(TCommandEnabler& enabler);
    void ceAddress(TCommandEnabler& enabler);
    void ceSpace(TCommandEnabler& enabler);
    void cmHelp();
    std::string lengthText() const;
    void setLengthText(const char* text);

    TFileCheckButton fileCheck_;
    OPENFILENAMEA fileData_{};
    char fileBuffer_[MAX_PATH] = "";
    uint8_t flashMode_ = 0;
    TRadioButton codeSpaceRadio_;
    TRadioButton dataSpaceRadio_;
    TRootRadioButton rootRadio_;
    TPhysRadioButton physRadio_;
    TFileRadioButton flashRadio_;
    TBrowseButton browseButton_;
    TComboBox addressCombo_;
    TComboBox fileCombo_;
    TEdit lengthEdit_;
    // The labels, enabled with the controls they describe.
    TStatic addressLabel_;
    TStatic lengthLabel_;
    TStatic fileLabel_;
    ADDR24 logicalAddress_ = {0, 0, 0};
    uint32_t physicalAddress_ = 0;
    HANDLE flashFile_ = INVALID_HANDLE_VALUE;
    uint8_t flashPending_ = 0;
    int32_t flashSize_;
};

// Command 86: runs the dialog over the parent, then the flash copy.
void runDumpDialog(TWindow* parent);
