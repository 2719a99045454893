// Response tables: per class a data table that maps window messages,
// commands, command enablers and child notifications to member handlers;
// a lookup searches the class's table, then its base class's.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

class TCommandEnabler;
class TEventHandler;

using TMessageHandler = LRESULT (TEventHandler::*)(WPARAM, LPARAM);
using TCommandHandler = void (TEventHandler::*)();
using TEnablerHandler = void (TEventHandler::*)(TCommandEnabler&);

struct TResponseEntry {
    enum Kind : uint8_t { Message, Command, Enabler, Notify };
    Kind kind;
    uint32_t key;    // the message, the command id or the child id
    uint32_t code;   // the notification code (Notify only)
    TMessageHandler onMessage;
    TCommandHandler onCommand;   // commands and notifications
    TEnablerHandler onEnable;
};

struct TResponseTable {
    const TResponseTable* base;
    const TResponseEntry* entries;
    size_t count;
};

// Table entries; the handler is a member of the class that owns the table.
template <class T>
TResponseEntry OnMessage(uint32_t message, LRESULT (T::*handler)(WPARAM, LPARAM))
{
    return {TResponseEntry::Message, message, 0, static_cast<TMessageHandler>(handler), nullptr, nullptr};
}
template <class T>
TResponseEntry OnCommand(uint32_t id, void (T::*handler)())
{
    return {TResponseEntry::Command, id, 0, nullptr, static_cast<TCommandHandler>(handler), nullptr};
}
template <class T>
TResponseEntry OnEnable(uint32_t id, void (T::*handler)(TCommandEnabler&))
{
    return {TResponseEntry::Enabler, id, 0, nullptr, nullptr, static_cast<TEnablerHandler>(handler)};
}
// A child's notification: in the parent's table keyed by the child id and
// the code; in a control's own table keyed by the control's id and the code.
template <class T>
TResponseEntry OnNotify(uint32_t id, uint32_t code, void (T::*handler)())
{
    return {TResponseEntry::Notify, id, code, nullptr, static_cast<TCommandHandler>(handler), nullptr};
}

// Anything that answers through a response table: windows and the application.
class TEventHandler {
public:
    virtual ~TEventHandler() = default;

    // The class's own table; a derived class with entries overrides this and
    // chains its table to the base class's.
    virtual const TResponseTable& GetResponseTable() const;
    static const TResponseTable& BaseTable();

    // The first entry of the kind and key (and code), from the most derived
    // table to the base's; null when none.
    virtual const TResponseEntry* Find(TResponseEntry::Kind kind, uint32_t key, uint32_t code = 0) const;

    // Calls the entry's handler on this object.
    LRESULT Dispatch(const TResponseEntry& entry, WPARAM wParam = 0, LPARAM lParam = 0);
    void DispatchEnable(const TResponseEntry& entry, TCommandEnabler& enabler);
};

// Asks whether a command may run now and whether its item carries a check.
class TCommandEnabler {
public:
    explicit TCommandEnabler(uint32_t id) : id_(id) {}
    virtual ~TCommandEnabler() = default;

    uint32_t GetId() const { return id_; }
    virtual void Enable(bool enable = true)
    {
        enabled_ = enable;
        handled_ = true;
    }
    // 0 unchecked, 1 checked, 2 indeterminate.
    virtual void SetCheck(int state) { check_ = state; }
    bool IsEnabled() const { return enabled_; }
    int GetCheck() const { return check_; }
    bool WasHandled() const { return handled_; }

private:
    uint32_t id_;
    bool enabled_ = false;
    bool handled_ = false;
    int check_ = 0;
};

// The enabler of one menu item: applies its answers to the menu.
class TMenuItemEnabler : public TCommandEnabler {
public:
    TMenuItemEnabler(HMENU menu, uint32_t id) : TCommandEnabler(id), menu_(menu) {}
    void Enable(bool enable = true) override;
    void SetCheck(int state) override;

private:
    HMENU menu_;
};
