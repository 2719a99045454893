// A module: the program itself or a loaded resource library, from which the
// windows take texts, menus, accelerators, bitmaps, icons and dialog templates.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class TModule {
public:
    // Over the program (null instance) or an already loaded library; the
    // module does not free a handle it was given.
    explicit TModule(HINSTANCE instance = nullptr);
    // Loads the library at the path; IsLoaded tells whether that worked.
    explicit TModule(const char* libraryPath);
    ~TModule();
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    HINSTANCE GetHandle() const { return instance_; }
    bool IsLoaded() const { return instance_ != nullptr; }

    // The text of a string-table number ("" when missing).
    std::string LoadString(uint32_t number) const;
    HMENU LoadMenu(const char* name) const { return ::LoadMenuA(instance_, name); }
    HACCEL LoadAccelerators(const char* name) const { return ::LoadAcceleratorsA(instance_, name); }
    HBITMAP LoadBitmap(uint32_t number) const { return ::LoadBitmapA(instance_, MAKEINTRESOURCEA(number)); }
    HICON LoadIcon(const char* name) const { return ::LoadIconA(instance_, name); }
    // True when the module holds a dialog template of that name.
    bool HasDialog(const char* name) const { return FindResourceA(instance_, name, RT_DIALOG) != nullptr; }

private:
    HINSTANCE instance_;
    bool owned_;
};

// The program's own module (icons, bitmaps, the templates it carries itself).
TModule& programModule();
