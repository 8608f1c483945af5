/*
 * Keeps the sidebar selection pointing at a listed entry as requests and notifications come and
 * go. The store's lists are reduced to id snapshots, and listsChanged compares two of them to
 * decide whether to move the selection. Requests take precedence over notifications whenever the
 * newest entry is picked.
 */
#include "core/panel/PanelSelection.h"

#include <algorithm>

#include "core/store/RequestStore.h"

namespace kestrine {

// Keeps the store's order, since the rules below take back() as the newest.
PanelLists PanelLists::of(const RequestStore& store) {
    PanelLists lists;
    for (const auto& request : store.pendingRequests())
        lists.requestIds.push_back(request->id);
    for (const auto& entry : store.notifications())
        lists.notificationIds.push_back(entry.id);
    return lists;
}

bool PanelSelection::isItemValid(const SidebarItem& item, const PanelLists& lists) {
    const auto& ids = item.kind == SidebarItem::Kind::request ? lists.requestIds : lists.notificationIds;
    return std::find(ids.begin(), ids.end(), item.id) != ids.end();
}

bool PanelSelection::selectionIsValid(const PanelLists& lists) const {
    return selected_ && isItemValid(*selected_, lists);
}

// With both lists empty the selection stays as it was, so it may name an entry that is gone; hence
// the validity checks elsewhere.
void PanelSelection::autoSelectLatest(const PanelLists& lists) {
    if (!lists.requestIds.empty())
        selected_ = SidebarItem::request(lists.requestIds.back());
    else if (!lists.notificationIds.empty())
        selected_ = SidebarItem::notification(lists.notificationIds.back());
}

void PanelSelection::autoSelectIfNone(const PanelLists& lists) {
    if (!selected_)
        autoSelectLatest(lists);
}

// Picks the newest entry even if a valid one was selected before.
void PanelSelection::contentShown(const PanelLists& lists) {
    autoSelectLatest(lists);
}

void PanelSelection::select(std::optional<SidebarItem> item, const PanelLists& lists) {
    selected_ = std::move(item);
    if (!selected_)
        autoSelectLatest(lists);
}

void PanelSelection::listsChanged(const PanelLists& before, const PanelLists& now) {
    // Each watched value reacts only when it changed, in this order: the request count, the
    // notification count, then the id lists.
    const auto countReaction = [&](std::size_t old, std::size_t current, const std::vector<std::string>& ids,
                                   SidebarItem::Kind kind) {
        if (old == current)
            return;
        if (current > old) {
            // Tests validity and not mere presence, so a leftover selection from emptied lists
            // gives way to the new arrival. ids.back() exists because the count has just grown.
            if (!selectionIsValid(now))
                selected_ = SidebarItem{kind, ids.back()};
        } else {
            autoSelectIfNone(now);
        }
    };
    // Requests go first: if both lists grow with nothing selected, the new request is chosen and
    // the notification step then finds a valid selection.
    countReaction(before.requestIds.size(), now.requestIds.size(), now.requestIds,
                  SidebarItem::Kind::request);
    countReaction(before.notificationIds.size(), now.notificationIds.size(), now.notificationIds,
                  SidebarItem::Kind::notification);
    // Catches what counts miss, such as [n1] becoming [n2] at equal size. It also handles removal:
    // with r2 selected, [r1, r2] becoming [r1] selects r1.
    if (before != now && selected_ && !selectionIsValid(now))
        autoSelectLatest(now);
}

}  // namespace kestrine
