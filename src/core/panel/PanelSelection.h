#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/panel/SidebarItem.h"

namespace kestrine {

class RequestStore;

// The ids the sidebar lists, oldest first, as the selection rules see them.
struct PanelLists {
    std::vector<std::string> requestIds;
    std::vector<std::string> notificationIds;

    static PanelLists of(const RequestStore& store);
    bool operator==(const PanelLists& other) const = default;
};

// Which sidebar entry the detail column shows. A selected entry that is still listed is never taken
// away by a newer arrival; when it goes (answered, dismissed, timed out), the newest remaining
// request is chosen, else the newest notification.
class PanelSelection {
public:
    const std::optional<SidebarItem>& selectedItem() const { return selected_; }

    // The panel's content appears.
    void contentShown(const PanelLists& lists);
    // The store's lists went from `before` to `now`.
    void listsChanged(const PanelLists& before, const PanelLists& now);
    // The user (or an action) sets the selection; clearing it picks the newest remaining entry.
    void select(std::optional<SidebarItem> item, const PanelLists& lists);

    static bool isItemValid(const SidebarItem& item, const PanelLists& lists);

private:
    void autoSelectLatest(const PanelLists& lists);
    void autoSelectIfNone(const PanelLists& lists);
    bool selectionIsValid(const PanelLists& lists) const;

    std::optional<SidebarItem> selected_;
};

}  // namespace kestrine
