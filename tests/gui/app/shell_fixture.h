// Test support for the shell: the built language library's texts, and a
// main window inside a main frame as the application builds them.
#pragma once

#include "compcore/link/tc_requests.h"
#include "gui/app/shell/command_handler.h"
#include "gui/app/shell/language_library.h"
#include "gui/app/shell/main_frame.h"
#include "gui/app/shell/status_bar.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/debugwin/vrxcdlg.h"
#include "platform/owl/module.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "tests/gui/app/registry_test_support.h"
#include "tests/gui/app/test_main_frame.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <string>

inline std::string resourceText(uint32_t number)
{
    return loadResourceString(number);
}

// This program's folder holds no language library (the start-up tests need
// that); the shell's texts and menus come from the built one beside it.
class EnglishTexts {
public:
    EnglishTexts() : previous_(gResourceModuleHandle)
    {
        static HMODULE english = LoadLibraryA((testProgramDir() + "..\\ENGLISH.DLL").c_str());
        gResourceModuleHandle = english;
    }
    ~EnglishTexts() { gResourceModuleHandle = previous_; }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

private:
    HMODULE previous_;
};

// A main window inside a main frame, as the application builds them, with the
// language library's menus.
class ShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(gResourceModuleHandle, nullptr);
        ASSERT_EQ(resourceText(1111), kEnglishMarker);
        gSettingsMode = mode_;
        gToolBarOn = toolBarOn_;
        gTcState.linkOpen = false;
        gDeferredClose = 0;
        // Wide enough for every fixed pane and a message pane.
        ASSERT_TRUE(openMainFrame(parts(), 1400, 500));
        gStatusBar->setEnabled(true);
        installBusyBox(true);
    }

    void TearDown() override
    {
        installBusyBox(false);
        gBusyBox.close();
        closeMainFrame(parts());
        gSettingsMode = 0;
        gToolBarOn = 1;
        gTcState.linkOpen = false;
        gDeferredClose = 0;
    }

    static void pump() { pumpWaitingMessages(); }
    MainFrameParts parts() { return {module_, window_, frame_}; }

    HMENU bar() const { return GetMenu(frame_->GetHandle()); }

    // Whether any pop-up of the bar (one level down) holds the command.
    bool inMenu(uint32_t command) const { return GetMenuState(bar(), command, MF_BYCOMMAND) != UINT(-1); }

    EnglishTexts english_;
    uint16_t mode_ = 0;
    uint8_t toolBarOn_ = 1;
    TModule* module_ = nullptr;
    cMainWindow* window_ = nullptr;
    cMainFrame* frame_ = nullptr;
    SettingsScope settings_;
};

