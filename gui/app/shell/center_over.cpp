// Centring a dialog over its owner.
#include "gui/app/shell/center_over.h"

#include "platform/owl/frame.h"

TPoint centerPosition(const CenterInputs& in)
{
    if (in.ownerMaximised)
        return TPoint((in.screen.cx - in.dialogAttr.cx) / 2, (in.screen.cy - in.dialogAttr.cy) / 2);
    int x = (in.ownerRect.Width() - in.dialogRect.Width()) / 2;
    int y = (in.ownerRect.Height() - in.dialogRect.Height()) / 2;
    if (!in.childOfClient) {
        x += in.ownerAttr.x;
        y += in.ownerAttr.y;
    }
    return TPoint(x, y);
}

void centerOver(TWindow* owner, TWindow* dialog)
{
    if (!owner || !dialog || !dialog->GetHandle())
        return;
    CenterInputs inputs{};
    inputs.ownerMaximised = owner->IsZoomed();
    inputs.ownerRect = owner->GetWindowRect();
    inputs.dialogRect = dialog->GetWindowRect();
    // A dialog made from a template has the template's size, not a size of
    // its attributes.
    if (dialog->Attr.W <= 0 || dialog->Attr.H <= 0) {
        dialog->Attr.W = inputs.dialogRect.Width();
        dialog->Attr.H = inputs.dialogRect.Height();
    }
    inputs.dialogAttr = TSize(dialog->Attr.W, dialog->Attr.H);
    inputs.screen = TSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    inputs.ownerAttr = TPoint(owner->Attr.X, owner->Attr.Y);
    // A window the system placed records no position: its corner counts.
    if (owner->Attr.X == CW_USEDEFAULT || owner->Attr.Y == CW_USEDEFAULT)
        inputs.ownerAttr = TPoint(inputs.ownerRect.left, inputs.ownerRect.top);
    inputs.childOfClient = dynamic_cast<TMDIClient*>(dialog->GetParentObject()) != nullptr;
    TPoint at = centerPosition(inputs);
    dialog->SetWindowPos(nullptr, at.x, at.y, dialog->Attr.W, dialog->Attr.H, SWP_NOZORDER | SWP_NOACTIVATE);
}
