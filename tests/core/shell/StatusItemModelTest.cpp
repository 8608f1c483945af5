/*
 * Checks the status item's icon, menu, tooltip and alert texts. The functions are called without a
 * model object and get their state as arguments (mute flag, count, optional port holder), so no
 * test depends on another. Menu and tooltip are given the same holder and must both report the
 * conflict.
 */
#include <gtest/gtest.h>

#include "core/shell/StatusItemModel.h"
#include "support/AnotherUsersPort.h"

namespace kestrine {
namespace {

TEST(StatusItemModelTest, IconFollowsMuteThenBadge) {
    EXPECT_EQ(StatusItemModel::iconSymbol(false, 0), "bell.fill");
    // Mute outranks the count: a count of 7 with mute on still gives the slashed bell.
    EXPECT_EQ(StatusItemModel::iconSymbol(false, 1), "bell.badge.fill");
    EXPECT_EQ(StatusItemModel::iconSymbol(true, 0), "bell.slash.fill");
    EXPECT_EQ(StatusItemModel::iconSymbol(true, 7), "bell.slash.fill");
}

TEST(StatusItemModelTest, MenuTitlesInOrder) {
    const auto titles = [](bool muted) {
        std::vector<std::string> result;
        // Separators are told apart by their action and written as "---", so one list comparison
        // checks the wording and the place of each divider.
        for (const auto& entry : StatusItemModel::menu(muted))
            result.push_back(entry.action == StatusItemModel::Action::separator ? "---" : entry.title);
        return result;
    };
    EXPECT_EQ(titles(false),
              (std::vector<std::string>{"Mute", "Settings...", "What's New", "Check for Updates...", "---",
                                        "About Kestrine", "---", "Quit Kestrine"}));
    EXPECT_EQ(titles(true).front(), "Unmute");
}

TEST(StatusItemModelTest, AnotherUserOnTheHookPortLeadsTheMenuAndTheToolTip) {
    const PortHolder holder = test::anotherUsersPort("nobody", "[::1]:19485");
    const auto menu = StatusItemModel::menu(false, holder);
    // The indexing below needs three entries; the assertion ends the test before a shorter menu
    // could be read past its end.
    ASSERT_GE(menu.size(), 3u);
    EXPECT_EQ(menu[0].action, StatusItemModel::Action::showPortProblem);
    EXPECT_EQ(menu[0].title, "Port 19485 is held by user nobody...");
    EXPECT_EQ(menu[1].action, StatusItemModel::Action::separator);
    EXPECT_EQ(menu[2].title, "Mute");
    // The tooltip adds the address that the menu title leaves out.
    EXPECT_EQ(StatusItemModel::toolTip(holder),
              "Kestrine: Port 19485 is held by user nobody ([::1]:19485), not by Kestrine");
    EXPECT_EQ(StatusItemModel::toolTip(std::nullopt), "Kestrine");
}

TEST(StatusItemModelTest, AlertTexts) {
    EXPECT_EQ(StatusItemModel::aboutText("Ctrl+Shift+B", 19485),
              "Menu bar app for Claude Code permission requests and notifications.\n\nVersion 1.9.12 (42)\n"
              "Shortcut: Ctrl+Shift+B\nServer: 127.0.0.1:19485");
    EXPECT_EQ(StatusItemModel::noUpdatesText(), "You're running the latest version of Kestrine (v1.9.12).");
}

}  // namespace
}  // namespace kestrine
