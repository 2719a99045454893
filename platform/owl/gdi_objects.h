// Owned GDI objects: a font and a solid brush, deleted with their owner.
#pragma once

#include "platform/owl/geometry.h"

#include <windows.h>

template <class Handle>
class TGdiObject {
public:
    TGdiObject(const TGdiObject&) = delete;
    TGdiObject& operator=(const TGdiObject&) = delete;
    ~TGdiObject()
    {
        if (handle_)
            DeleteObject(handle_);
    }
    Handle GetHandle() const { return handle_; }
    operator Handle() const { return handle_; }
    bool IsValid() const { return handle_ != nullptr; }

protected:
    explicit TGdiObject(Handle handle) : handle_(handle) {}
    Handle handle_;
};

class TFont : public TGdiObject<HFONT> {
public:
    explicit TFont(const LOGFONTA& logFont) : TGdiObject(CreateFontIndirectA(&logFont)) {}
    // A font of the given pixel height (negative: character height) and face.
    TFont(const char* face, int32_t height, int32_t weight = FW_NORMAL)
        : TGdiObject(CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face))
    {
    }
};

class TBrush : public TGdiObject<HBRUSH> {
public:
    explicit TBrush(TColor colour) : TGdiObject(CreateSolidBrush(colour)) {}
};
