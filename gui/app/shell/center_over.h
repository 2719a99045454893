// Places a dialog over its owner window.
#pragma once

#include "platform/owl/geometry.h"

class TWindow;

// The inputs of the placement, apart from the windows themselves.
struct CenterInputs {
    bool ownerMaximised;
    TRect ownerRect;       // the owner's window rectangle
    TRect dialogRect;      // the dialog's window rectangle
    TSize dialogAttr;      // the dialog's width and height attributes
    TSize screen;
    TPoint ownerAttr;      // the owner's recorded position (creation attributes)
    bool childOfClient;    // the dialog is a child of the MDI client
};

// The top-left corner the dialog is moved to (halves rounded toward zero).
TPoint centerPosition(const CenterInputs& inputs);

// Moves the dialog over the owner (or the screen when the owner is
// maximised) with its width and height attributes, neither re-stacked nor
// activated.
void centerOver(TWindow* owner, TWindow* dialog);
