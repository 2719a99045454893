// The TCP pass phrase: the dialog that asks for it when a network loader
// challenges the IDE, and the one controller that keeps the phrase in
// memory only (for the rest of the run when the user ticks "keep") and
// hands it to the digest the link sends.
#pragma once

#include "compcore/project/pass_phrase.h"
#include "platform/owl/dialog.h"

#include <cstdint>
#include <memory>

// The modal dialog on "DIALOG_TCPPASS": a password edit (103) and the keep
// box (101). OK copies the text (at most 255 characters) into the buffer.
class cDlgTCPPassPhrase : public TDialog {
public:
    static constexpr int kPhraseEdit = 103;
    static constexpr int kKeepBox = 101;
    static constexpr int kPhraseSize = 256;

    // The buffer holds kPhraseSize bytes.
    cDlgTCPPassPhrase(TWindow* parent, char* buffer);

    bool ok() const { return ok_ != 0; }
    bool keep() const { return keep_ != 0; }

protected:
    void SetupWindow() override;
    bool CanClose() override;

private:
    char* buffer_;
    uint8_t ok_ = 0;
    uint8_t keep_ = 0;
};

class cTCPPassPhraseControl : public PassPhraseSource {
public:
    cTCPPassPhraseControl() = default;
    ~cTCPPassPhraseControl() override;
    cTCPPassPhraseControl(const cTCPPassPhraseControl&) = delete;
    cTCPPassPhraseControl& operator=(const cTCPPassPhraseControl&) = delete;

    // Shows the dialog unless one is in use or the phrase is kept.
    void ask() override;
    bool entered() const override { return entered_ != 0; }
    const char* phrase() const override { return phrase_; }
    // Takes the dialog's keep flag and forgets the dialog; a phrase that is
    // not kept is wiped.
    void release() override;
    // A refused phrase is not kept: it is wiped and the next challenge asks.
    void refused() override { forget(); }
    // Wipes the phrase and forgets every flag (the end of the run).
    void forget();

    bool kept() const { return keep_ != 0; }

private:
    std::unique_ptr<cDlgTCPPassPhrase> dialog_;
    char phrase_[cDlgTCPPassPhrase::kPhraseSize] = {};
    uint8_t entered_ = 0;
    uint8_t keep_ = 0;
    bool showing_ = false;   // the dialog's modal loop runs
};

extern cTCPPassPhraseControl gTCPPassPhraseControl;

// Makes gTCPPassPhraseControl the source of the link's pass phrase; false
// undoes that and wipes the phrase.
void installPassPhraseControl(bool install);
