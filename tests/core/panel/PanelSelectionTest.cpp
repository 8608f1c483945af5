/*
 * Pins down which sidebar item is selected after a panel is shown, after its lists change, and
 * after the selection is set directly. In both lists the last id counts as the newest, and a
 * request is picked ahead of a notification. The tests drive a fresh PanelSelection with such
 * lists and compare the result as a short string, such as "r:r2", or "-" for none.
 */
#include <gtest/gtest.h>

#include "core/panel/PanelSelection.h"

namespace kestrine {
namespace {

using Kind = SidebarItem::Kind;

// Both parameters have the same type, so swapped arguments would still compile: requests go first,
// notifications second.
PanelLists lists(std::vector<std::string> requests, std::vector<std::string> notifications) {
    return {std::move(requests), std::move(notifications)};
}

std::string shown(const PanelSelection& selection) {
    const auto& item = selection.selectedItem();
    if (!item)
        return "-";
    // The parentheses keep the id outside the conditional. Without them it would be joined only to
    // "n:", and a request would show as a bare "r:".
    return (item->kind == Kind::request ? "r:" : "n:") + item->id;
}

TEST(PanelSelectionTest, ShowingThePanelSelectsTheNewestRequestBeforeAnyNotification) {
    PanelSelection selection;
    selection.contentShown(lists({"r1", "r2"}, {"n1", "n2", "n3"}));
    EXPECT_EQ(shown(selection), "r:r2");

    PanelSelection onlyNotifications;
    onlyNotifications.contentShown(lists({}, {"n1", "n2"}));
    EXPECT_EQ(shown(onlyNotifications), "n:n2");

    PanelSelection nothing;
    nothing.contentShown(lists({}, {}));
    EXPECT_EQ(shown(nothing), "-");
}

// Each row: what is selected, the lists before and after a store change, what is selected then.
struct Reaction {
    const char* name;
    std::optional<SidebarItem> selected;
    PanelLists before;
    PanelLists after;
    std::string expected;
};

TEST(PanelSelectionTest, ReactsToStoreChangesByTheRules) {
    // A selection still present in the after lists stays. Otherwise the last request is taken,
    // then the last notification; if both lists are empty the old selection remains. Losing r3
    // from r1, r2, r3 therefore gives r2, although n1 is there too.
    const std::vector<Reaction> table = {
        {"a new request does not take a valid selection", SidebarItem::request("r1"), lists({"r1"}, {}),
         lists({"r1", "r2"}, {}), "r:r1"},
        {"a new notification does not take a selected request", SidebarItem::request("r1"), lists({"r1"}, {}),
         lists({"r1"}, {"n1"}), "r:r1"},
        {"a new notification is selected when nothing is", std::nullopt, lists({}, {}), lists({}, {"n1"}),
         "n:n1"},
        {"a new request replaces a selection that is gone", SidebarItem::notification("gone"),
         lists({}, {"n1"}), lists({"r1"}, {"n1"}), "r:r1"},
        {"answering the selected request moves to the newest remaining request", SidebarItem::request("r3"),
         lists({"r1", "r2", "r3"}, {"n1"}), lists({"r1", "r2"}, {"n1"}), "r:r2"},
        {"with no request left the newest notification follows", SidebarItem::request("r1"),
         lists({"r1"}, {"n1", "n2"}), lists({}, {"n1", "n2"}), "n:n2"},
        {"deleting a row that is not selected leaves the selection", SidebarItem::notification("n1"),
         lists({"r1"}, {"n1"}), lists({}, {"n1"}), "n:n1"},
        {"a replaced entry of the same count re-selects through the id lists",
         SidebarItem::notification("n1"), lists({}, {"n1"}), lists({}, {"n2"}), "n:n2"},
        {"an invalid selection stays when nothing is left to pick", SidebarItem::request("r1"),
         lists({"r1"}, {}), lists({}, {}), "r:r1"},
    };
    for (const auto& row : table) {
        PanelSelection selection;
        // Given no item, select picks one from the lists it receives, so a row that starts from
        // nothing needs empty before lists.
        selection.select(row.selected, row.before);
        selection.listsChanged(row.before, row.after);
        EXPECT_EQ(shown(selection), row.expected) << row.name;
    }
}

TEST(PanelSelectionTest, ClearingTheSelectionPicksTheNewestEntry) {
    PanelSelection selection;
    selection.select(SidebarItem::notification("n1"), lists({"r1"}, {"n1"}));
    EXPECT_EQ(shown(selection), "n:n1");
    selection.select(std::nullopt, lists({"r1"}, {"n1"}));
    EXPECT_EQ(shown(selection), "r:r1");
}

}  // namespace
}  // namespace kestrine
