// The tip of the day: a dialog that shows one tip at a time from the tips
// file, steps forward and back through them, and remembers in the file the
// tip shown last and whether it opens at start-up.
#pragma once

#include "platform/owl/dialog.h"
#include "platform/owl/gdi_objects.h"
#include "platform/owl/profile.h"

#include <string>

class TTipOfTheDayDialog : public TDialog {
public:
    // The template comes from the module; the tips from gTipsFile.
    TTipOfTheDayDialog(TWindow* parent, const char* templateName, TModule* module);

    void SetupWindow() override;
    const TResponseTable& GetResponseTable() const override;

    void cmNext();
    void cmPrevious();
    void cmStartup();
    LRESULT evCtlColor(WPARAM, LPARAM);

    // Controls of the template.
    static constexpr uint32_t kPanel = 11001;
    static constexpr uint32_t kTitle = 11003;
    static constexpr uint32_t kTip = 11004;
    static constexpr uint32_t kNext = 11012;
    static constexpr uint32_t kStartup = 11013;
    static constexpr uint32_t kPrevious = 101;

private:
    // Shows tip n (tip 0 when n is missing); returns the number shown, or -1
    // when not even tip 0 exists (the dialog then stays as it was).
    int showTip(int n);
    // Shows the tip control's scroll bar only when its text is taller than
    // the control.
    void fitScrollBar();

    TFont titleFont_;
    TFont tipFont_;
    TProfile position_;
    TProfile tips_;
};

// Runs the tip of the day over the main frame (start-up and command 2010).
void showTipOfTheDay();

// A tip's text split at a "^" within its first 50 characters into a title and
// the text, with every backslash-n turned into a line break; without such a
// split the title is empty and the whole text is the tip.
struct TipText {
    std::string title;
    std::string text;
};
TipText splitTip(const std::string& stored);
