// The compile information dialog and the project defines dialog.
#pragma once

#include "gui/app/options/options_dialog.h"

#include <cstdint>
#include <string>

constexpr uint32_t kInfoHelp = 0x1000E00;
constexpr uint32_t kDefinesHelp = 519;

// The texts of the information dialog, made from the last compile's record.
struct CompileInfoTexts {
    // Start, end and size of the root code, xmem code, watch code, stack,
    // root data and root constant rows, in that order.
    std::string ranges[6][3];
    std::string codeBytes;
    std::string dataBytes;
    std::string lines;
    std::string seconds;
    std::string speed;
    std::string startTicks;
    std::string endTicks;
    std::string boardId;
};
CompileInfoTexts compileInfoTexts();

class cDlgInfo : public cDialogOpt {
public:
    explicit cDlgInfo(TWindow* parent);

protected:
    void SetupWindow() override;
};

class cDefines : public cDialogOpt {
public:
    explicit cDefines(TWindow* parent);

    void setText(const std::string& text) { text_ = text; }
    const std::string& getText() const { return text_; }

protected:
    void SetupWindow() override;
    // The current project checks the text; a refused text keeps the dialog
    // open, and the text the dialog holds changes only when it is accepted.
    bool CanClose() override;

private:
    std::string text_;
};

// Command 109.
void runCompileInfo(TWindow* parent);
