// Screens of a given size for a program under Wine: a named desktop that is
// not the default one becomes a virtual screen as large as the size
// registered for its name.
#include "tests/session/screen_desktop.h"

namespace {

constexpr const char* kDesktopSizes = "Software\\Wine\\Explorer\\Desktops";

void registerSize(const std::string& name, SIZE size)
{
    const std::string text = std::to_string(size.cx) + "x" + std::to_string(size.cy);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopSizes, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
        RegCloseKey(key);
    }
}

void forgetSize(const std::string& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopSizes, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, name.c_str());
        RegCloseKey(key);
    }
}

// The desktop made (or opened) and its screen brought up: the thread that
// looks at it first has Wine make its desktop window.
HDESK screenOn(const std::string& name, HDESK back)
{
    HDESK desktop = CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop && SetThreadDesktop(desktop)) {
        GetDesktopWindow();
        SetThreadDesktop(back);
    }
    return desktop;
}

}  // namespace

SIZE startScreenSize()
{
    static const SIZE size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return size;
}

ScreenDesktop::ScreenDesktop(const std::string& name, SIZE size) : name_(name)
{
    startScreenSize();
    registerSize(name_, size);
    previous_ = GetThreadDesktop(GetCurrentThreadId());
    desktop_ = screenOn(name_, previous_);
    looking_ = desktop_ && SetThreadDesktop(desktop_);
}

ScreenDesktop::~ScreenDesktop()
{
    if (looking_)
        SetThreadDesktop(previous_);
    if (desktop_)
        CloseDesktop(desktop_);
    forgetSize(name_);
    // The start screen's size made again for every program of the server.
    const std::string restore = name_ + "-start";
    registerSize(restore, startScreenSize());
    if (HDESK desktop = screenOn(restore, previous_))
        CloseDesktop(desktop);
    forgetSize(restore);
}
