// The places the layout took from editors, and giving them back.
#include "gui/app/shell/taken_places.h"

#include <algorithm>

namespace {

RECT placeInParent(HWND window)
{
    RECT place{};
    ::GetWindowRect(window, &place);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

} // namespace

std::vector<TakenPlace>::iterator TakenPlaces::find(HWND editor)
{
    return std::find_if(places_.begin(), places_.end(), [&](const TakenPlace& p) { return p.editor == editor; });
}

void TakenPlaces::note(HWND editor, const RECT& own, const RECT& given, std::uint8_t rules)
{
    if (EqualRect(&own, &given))
        return;
    auto entry = find(editor);
    if (entry != places_.end() && EqualRect(&entry->given, &own)) {
        // Taken again from where the layout had put it: what comes back is
        // still the place it had first.
        entry->given = given;
        entry->rules = static_cast<std::uint8_t>(entry->rules | rules);
        UnionRect(&entry->clearOf, &entry->clearOf, &own);
        return;
    }
    const TakenPlace taken{editor, given, own, own, rules};
    if (entry != places_.end())
        *entry = taken;
    else
        places_.push_back(taken);
}

void TakenPlaces::noteArranged(HWND editor, const RECT& own, const RECT& given, const RECT& clearOf)
{
    forget(editor);
    if (!EqualRect(&own, &given))
        places_.push_back(TakenPlace{editor, given, own, clearOf, kTakenForIcons});
}

void TakenPlaces::forget(HWND editor)
{
    places_.erase(std::remove_if(places_.begin(), places_.end(), [&](const TakenPlace& p) { return p.editor == editor; }),
                  places_.end());
}

void TakenPlaces::giveBack(HWND client, const std::function<bool(const TakenPlace&)>& stillNeeded)
{
    // A move below may bring a note: the records looked at are taken out.
    const std::vector<TakenPlace> records = std::move(places_);
    places_.clear();
    std::vector<TakenPlace> kept;
    for (const TakenPlace& taken : records) {
        if (!::IsWindow(taken.editor) || ::GetParent(taken.editor) != client)
            continue;
        // Minimised or maximised it comes back restored where it stood.
        if (::IsIconic(taken.editor) || ::IsZoomed(taken.editor)) {
            kept.push_back(taken);
            continue;
        }
        const RECT now = placeInParent(taken.editor);
        if (!EqualRect(&now, &taken.given))
            continue;
        if (stillNeeded(taken)) {
            kept.push_back(taken);
            continue;
        }
        const RECT& own = taken.own;
        ::SetWindowPos(taken.editor, nullptr, own.left, own.top, own.right - own.left, own.bottom - own.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (const TakenPlace& noted : places_)
        kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const TakenPlace& p) { return p.editor == noted.editor; }),
                   kept.end());
    kept.insert(kept.end(), places_.begin(), places_.end());
    places_ = std::move(kept);
}
