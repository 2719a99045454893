// Test support: the pixels of a shown window's client area, and a .bmp of
// them written beside the test program when a check about them fails.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class WindowCapture {
public:
    // Captures the client area of the window as it is on the screen now, or
    // the whole window with its frame; first repainted whole unless the
    // picture is to show what the window's own painting left.
    explicit WindowCapture(HWND window, bool wholeWindow = false, bool repaintFirst = true);

    int width() const { return width_; }
    int height() const { return height_; }
    COLORREF pixel(int x, int y) const;
    // Whether any pixel inside the rectangle has exactly this colour.
    bool contains(COLORREF colour, const RECT& area) const;
    // Writes a 24-bit .bmp; returns false when the file cannot be written.
    bool save(const std::string& path) const;
    // Saves beside the test program under the name and says where.
    std::string keepForInspection(const std::string& name) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;   // 0x00RRGGBB, top row first
};

// Why a status pane (a window that draws its text at (8, 4) in its own font,
// button text on button face, inside a frame 3 pixels wide on the right)
// does not show the text whole: its pixels from the text's start to the end
// of its extent differ from the text drawn alone, or the extent does not fit
// in the pane. Empty when it shows the text whole.
std::string paneTextCut(HWND pane, const std::string& text);
