// Response-table lookup and the handlers' dispatch.
#include "platform/owl/event_handler.h"

// Finds the handler for a message, command, enabler or notification and calls it. Find walks from
// the most derived class's table along the base pointers, and the empty table here, whose base is
// null, ends a chain that reaches it. Dispatch and DispatchEnable then call the found entry's
// member pointer on this object.
const TResponseTable& TEventHandler::BaseTable()
{
    static const TResponseTable table{nullptr, nullptr, 0};
    return table;
}

const TResponseTable& TEventHandler::GetResponseTable() const
{
    return BaseTable();
}

const TResponseEntry* TEventHandler::Find(TResponseEntry::Kind kind, uint32_t key, uint32_t code) const
{
    for (const TResponseTable* table = &GetResponseTable(); table; table = table->base) {
        for (size_t i = 0; i < table->count; ++i) {
            const TResponseEntry& entry = table->entries[i];
            // The code is compared for Notify entries only; for the other kinds it is ignored.
            if (entry.kind == kind && entry.key == key && (kind != TResponseEntry::Notify || entry.code == code))
                return &entry;
        }
    }
    return nullptr;
}

LRESULT TEventHandler::Dispatch(const TResponseEntry& entry, WPARAM wParam, LPARAM lParam)
{
    // Only a message handler has a result to pass on; commands and notifications answer 0.
    if (entry.onMessage)
        return (this->*entry.onMessage)(wParam, lParam);
    if (entry.onCommand)
        (this->*entry.onCommand)();
    return 0;
}

void TEventHandler::DispatchEnable(const TResponseEntry& entry, TCommandEnabler& enabler)
{
    (this->*entry.onEnable)(enabler);
}

void TMenuItemEnabler::Enable(bool enable)
{
    TCommandEnabler::Enable(enable);
    EnableMenuItem(menu_, GetId(), MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void TMenuItemEnabler::SetCheck(int state)
{
    TCommandEnabler::SetCheck(state);
    CheckMenuItem(menu_, GetId(), MF_BYCOMMAND | (state ? MF_CHECKED : MF_UNCHECKED));
}
