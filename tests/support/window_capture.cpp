// Capturing a window's pixels for tests.
#include "tests/support/window_capture.h"

#include <algorithm>
#include <cstdio>

// Copies a window's pixels once into memory, so later checks don't depend on what the screen shows
// by then. The constructor blits into a 32-bit bitmap and keeps its rows in pixels_; contains,
// save and paneTextCut read them back through pixel(), which does the bounds check and the colour
// conversion. A window without area leaves pixels_ empty, and pixel() then answers CLR_INVALID
// everywhere. paneTextCut compares such a capture with its own drawing of the text and keeps a
// picture when they disagree.
WindowCapture::WindowCapture(HWND window, bool wholeWindow, bool repaintFirst)
{
    if (repaintFirst)
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    // The whole window is taken from the screen, as a person sees it.
    RECT area{};
    POINT origin{0, 0};
    if (wholeWindow) {
        GetWindowRect(window, &area);
        origin = POINT{area.left, area.top};
        // Moves the rectangle to (0, 0), so that right and bottom become width and height; the
        // screen position stays in origin for the blit.
        OffsetRect(&area, -area.left, -area.top);
    } else {
        GetClientRect(window, &area);
    }
    width_ = area.right;
    height_ = area.bottom;
    if (width_ <= 0 || height_ <= 0)
        return;
    // A null window gives the screen's device context, whose coordinates match origin. The same
    // handle must go to ReleaseDC.
    HWND sourceWindow = wholeWindow ? nullptr : window;
    HDC source = GetDC(sourceWindow);
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    // A negative height stores the top row first, which the index in pixel() relies on. Rows of
    // 32-bit pixels need no padding, so the whole block can be copied at once.
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width_, height_, source, origin.x, origin.y, SRCCOPY);
    // GDI may batch drawing calls; the blit must be finished before the bits are read directly.
    GdiFlush();
    const auto* data = static_cast<const uint32_t*>(bits);
    pixels_.assign(data, data + static_cast<size_t>(width_) * static_cast<size_t>(height_));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(sourceWindow, source);
}

COLORREF WindowCapture::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return CLR_INVALID;
    uint32_t value = pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    // The stored value has red in its high colour byte, a COLORREF in its lowest: 0x00FF8000
    // becomes 0x000080FF.
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

bool WindowCapture::contains(COLORREF colour, const RECT& area) const
{
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (pixel(x, y) == colour)
                return true;
    return false;
}

bool WindowCapture::save(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // Rows in a .bmp are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes
    // 16.
    int rowBytes = (width_ * 3 + 3) & ~3;
    BITMAPFILEHEADER header{};
    BITMAPINFOHEADER info{};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof info;
    header.bfSize = header.bfOffBits + static_cast<DWORD>(rowBytes * height_);
    info.biSize = sizeof info;
    info.biWidth = width_;
    info.biHeight = height_;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::fwrite(&header, sizeof header, 1, file);
    std::fwrite(&info, sizeof info, 1, file);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
    // The positive height in the header means that the bottom row comes first in the file.
    for (int y = height_ - 1; y >= 0; --y) {
        for (int x = 0; x < width_; ++x) {
            COLORREF colour = pixel(x, y);
            row[static_cast<size_t>(x) * 3] = GetBValue(colour);
            row[static_cast<size_t>(x) * 3 + 1] = GetGValue(colour);
            row[static_cast<size_t>(x) * 3 + 2] = GetRValue(colour);
        }
        std::fwrite(row.data(), row.size(), 1, file);
    }
    return std::fclose(file) == 0;
}

std::string WindowCapture::keepForInspection(const std::string& name) const
{
    char program[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string folder(program, length);
    std::string path = folder.substr(0, folder.find_last_of('\\') + 1) + name + ".bmp";
    return save(path) ? "picture kept in " + path : "picture could not be written to " + path;
}

std::string paneTextCut(HWND pane, const std::string& text)
{
    constexpr int kLeftInset = 8;    // where the pane starts its text
    constexpr int kTop = 4;
    constexpr int kRightInset = 3;   // the sunken frame on the right
    RECT r{};
    GetClientRect(pane, &r);
    HDC paneDc = GetDC(pane);
    HDC drawn = CreateCompatibleDC(paneDc);
    HBITMAP bitmap = CreateCompatibleBitmap(paneDc, r.right, r.bottom);
    HGDIOBJ oldBitmap = SelectObject(drawn, bitmap);
    HGDIOBJ oldFont = SelectObject(drawn, GetCurrentObject(paneDc, OBJ_FONT));
    SIZE extent{};
    GetTextExtentPoint32A(drawn, text.c_str(), static_cast<int>(text.size()), &extent);
    RECT all{0, 0, r.right, r.bottom};
    FillRect(drawn, &all, GetSysColorBrush(COLOR_BTNFACE));
    SetTextColor(drawn, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(drawn, GetSysColor(COLOR_BTNFACE));
    ExtTextOutA(drawn, kLeftInset, kTop, ETO_OPAQUE, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    const WindowCapture picture(pane);
    int differing = 0;
    // The comparison stops at the pane's frame, so text running past it isn't counted as differing
    // here; the width check below catches that.
    for (int y = kTop; y < std::min<int>(kTop + extent.cy, r.bottom - 3); ++y)
        for (int x = kLeftInset; x < std::min<int>(kLeftInset + extent.cx, r.right - kRightInset); ++x)
            differing += picture.pixel(x, y) != GetPixel(drawn, x, y);
    SelectObject(drawn, oldFont);
    SelectObject(drawn, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(drawn);
    ReleaseDC(pane, paneDc);
    // An extent of 100 needs 8 + 100 + 3 = 111 pixels, so a pane 110 wide is reported even with no
    // pixel differing.
    const int needs = kLeftInset + extent.cx + kRightInset;
    if (needs <= r.right && differing == 0)
        return "";
    return "'" + text + "' needs " + std::to_string(needs) + " pixels, the pane is " + std::to_string(r.right) +
           " wide; " + std::to_string(differing) + " pixels of the text differ " +
           picture.keepForInspection("message_pane");
}
