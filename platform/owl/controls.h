// Controls: bound to a dialog template's id, or made in code inside any
// window. They keep their Windows class and answer through the layer.
#pragma once

#include "platform/owl/window.h"

#include <string>
#include <vector>

// Base of the controls, with two ways to a window: the short constructor waits for a dialog to
// attach an existing control, the long one fills Attr for PerformCreate. Derived classes name the
// Windows class and adjust the style.
class TControl : public TWindow {
public:
    // A control of a dialog template, bound when the dialog is set up.
    TControl(TWindow* parent, uint32_t id);
    // A control made in code at the given place.
    TControl(TWindow* parent, uint32_t id, const char* text, int x, int y, int w, int h);

    std::string GetText() const { return GetCaption(); }
    void SetText(const char* text) { SetCaption(text); }

protected:
    // The classes named by GetClassName below are registered by Windows itself.
    bool IsSystemClass() const override { return true; }
    HWND PerformCreate() override;
};

class TStatic : public TControl {
public:
    using TControl::TControl;

protected:
    const char* GetClassName() const override { return "STATIC"; }
};

class TButton : public TControl {
public:
    TButton(TWindow* parent, uint32_t id);
    TButton(TWindow* parent, uint32_t id, const char* text, int x, int y, int w, int h, bool isDefault = false);

protected:
    const char* GetClassName() const override { return "BUTTON"; }
};

class TCheckBox : public TButton {
public:
    // Takes the state from the Windows control, so a handle must exist before the check methods
    // give a meaningful answer.
    TCheckBox(TWindow* parent, uint32_t id);
    TCheckBox(TWindow* parent, uint32_t id, const char* text, int x, int y, int w, int h);
    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    int GetCheck() const;
    void SetCheck(int state);
    void Check() { SetCheck(BST_CHECKED); }
    void Uncheck() { SetCheck(BST_UNCHECKED); }
    // An indeterminate box becomes checked, since anything but BST_CHECKED leads to BST_CHECKED.
    void Toggle() { SetCheck(GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); }
};

// Inherits the check methods. Windows unchecks the other automatic radio buttons of the group on a
// click, but not when SetCheck is called.
class TRadioButton : public TCheckBox {
public:
    TRadioButton(TWindow* parent, uint32_t id);
    TRadioButton(TWindow* parent, uint32_t id, const char* text, int x, int y, int w, int h);
};

class TGroupBox : public TControl {
public:
    TGroupBox(TWindow* parent, uint32_t id);
    TGroupBox(TWindow* parent, uint32_t id, const char* text, int x, int y, int w, int h);

protected:
    // Windows has no class for group boxes: they are buttons with the BS_GROUPBOX style.
    const char* GetClassName() const override { return "BUTTON"; }
};

// Line and character positions count from 0. Every call is a message to the control, so the
// control holds the text and the selection and nothing is cached here.
class TEdit : public TControl {
public:
    TEdit(TWindow* parent, uint32_t id);
    TEdit(TWindow* parent, uint32_t id, const char* text, int x, int y, int w, int h, bool multiline = false);

    void LimitText(int count);
    int GetNumLines() const;
    int GetLineLength(int line) const;
    void SetSelection(int start, int end);
    void GetSelection(int& start, int& end) const;
    void SetReadOnly(bool readOnly);
    void SetRect(const TRect& rect);
    void Clear() { SetText(""); }

protected:
    const char* GetClassName() const override { return "EDIT"; }
};

// Use GetSelIndex and SetSelIndex with single selection, and GetSelCount, GetSelIndexes and SetSel
// when multipleSelection was set. Indexes count from 0 and shift when items are inserted or
// deleted.
class TListBox : public TControl {
public:
    TListBox(TWindow* parent, uint32_t id);
    TListBox(TWindow* parent, uint32_t id, int x, int y, int w, int h, bool multipleSelection = false);

    int AddString(const char* text);
    int InsertString(const char* text, int index);
    int DeleteString(int index);
    void ClearList();
    int GetCount() const;
    std::string GetString(int index) const;
    int FindString(const char* text, int start = -1) const;
    int GetSelIndex() const;
    int SetSelIndex(int index);
    int GetSelCount() const;
    std::vector<int> GetSelIndexes() const;
    bool SetSel(int index, bool select);

protected:
    const char* GetClassName() const override { return "LISTBOX"; }
};

// The list methods match those of TListBox but send the CB_ messages, whose numbers differ.
class TComboBox : public TControl {
public:
    TComboBox(TWindow* parent, uint32_t id);
    TComboBox(TWindow* parent, uint32_t id, int x, int y, int w, int h, uint32_t style = CBS_DROPDOWN);

    int AddString(const char* text);
    int InsertString(const char* text, int index);
    int DeleteString(int index);
    void ClearList();
    int GetCount() const;
    std::string GetString(int index) const;
    int FindString(const char* text, int start = -1) const;
    int FindExact(const char* text, int start = -1) const;
    int GetSelIndex() const;
    int SetSelIndex(int index);
    // This and SetEditSel act on the edit field, which a CBS_DROPDOWNLIST combo box does not have.
    void LimitText(int count);
    void SetEditSel(int start, int end);

protected:
    const char* GetClassName() const override { return "COMBOBOX"; }
};

// User scrolling arrives in EvReflectedScroll, passes through one of the SB methods and ends in
// DeltaPos, which moves the thumb. Override DeltaPos to react to each of these moves, or a single
// SB method to change one action. Calling SetPosition directly bypasses DeltaPos.
class TScrollBar : public TControl {
public:
    TScrollBar(TWindow* parent, uint32_t id);
    TScrollBar(TWindow* parent, uint32_t id, int x, int y, int w, int h, bool horizontal);

    void SetRange(int minimum, int maximum, bool redraw = true);
    void GetRange(int& minimum, int& maximum) const;
    void SetPosition(int position, bool redraw = true);
    int GetPosition() const;

    // The scroll codes; each moves the thumb through DeltaPos.
    virtual void SBLineUp() { DeltaPos(-LineMagnitude); }
    // Down and right mean larger positions, hence the positive sign here and the negative one for
    // up.
    virtual void SBLineDown() { DeltaPos(LineMagnitude); }
    virtual void SBPageUp() { DeltaPos(-PageMagnitude); }
    virtual void SBPageDown() { DeltaPos(PageMagnitude); }
    // The absolute thumb position becomes a relative move: a thumb dropped at 40 while the
    // position is 25 gives DeltaPos(15).
    virtual void SBThumbPosition(int position) { DeltaPos(position - GetPosition()); }
    // Called repeatedly during a drag, so the position follows the thumb before it is released.
    virtual void SBThumbTrack(int position) { DeltaPos(position - GetPosition()); }
    virtual void SBTop();
    virtual void SBBottom();
    // Moves the thumb by a signed amount within the range; returns the move.
    virtual int DeltaPos(int delta);

    // Steps in range units. They may be changed at any time, as each scroll reads them afresh.
    int LineMagnitude = 1;
    int PageMagnitude = 10;

protected:
    const char* GetClassName() const override { return "SCROLLBAR"; }
    bool EvReflectedScroll(uint32_t code, int32_t position) override;
};
