// Modal message boxes through one replaceable function.
#include "platform/services/modal_box.h"

namespace {

// Shows message boxes through one function pointer that starts at this Windows implementation.
// Both public show functions end in that pointer, so a replacement sees the boxes of either.
int showWithWindows(HWND owner, const char* text, const char* caption, UINT style)
{
    return MessageBoxExA(owner, text, caption, style,
                         MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT));
}

ModalBoxFunction gModalBoxFunction = showWithWindows;

} // namespace

int showModalBox(HWND owner, const char* text, const char* caption, UINT style)
{
    return gModalBoxFunction(owner, text, caption, style);
}

ModalBoxFunction setModalBoxFunction(ModalBoxFunction function)
{
    ModalBoxFunction old = gModalBoxFunction;
    // Null brings back the Windows function, so showModalBox can call the pointer unchecked.
    gModalBoxFunction = function ? function : showWithWindows;
    return old;
}

void showMessageBox(const char* text, const char* caption)
{
    showModalBox(GetActiveWindow(), text, caption, MB_OK);
}
