#include <gtest/gtest.h>

#include "core/shell/StatusItemModel.h"

namespace kestrine {
namespace {

TEST(StatusItemModelTest, IconFollowsMuteThenBadge) {
    EXPECT_EQ(StatusItemModel::iconSymbol(false, 0), "bell.fill");
    EXPECT_EQ(StatusItemModel::iconSymbol(false, 1), "bell.badge.fill");
    EXPECT_EQ(StatusItemModel::iconSymbol(true, 0), "bell.slash.fill");
    EXPECT_EQ(StatusItemModel::iconSymbol(true, 7), "bell.slash.fill");
}

TEST(StatusItemModelTest, MenuTitlesInOrder) {
    const auto titles = [](bool muted) {
        std::vector<std::string> result;
        for (const auto& entry : StatusItemModel::menu(muted))
            result.push_back(entry.action == StatusItemModel::Action::separator ? "---" : entry.title);
        return result;
    };
    EXPECT_EQ(titles(false), (std::vector<std::string>{"Mute", "Settings...", "What's New", "Check for Updates...", "---",
                                                       "About Kestrine", "---", "Quit Kestrine"}));
    EXPECT_EQ(titles(true).front(), "Unmute");
}

TEST(StatusItemModelTest, AlertTexts) {
    EXPECT_EQ(StatusItemModel::aboutText("Ctrl+Shift+B"),
              "Menu bar app for Claude Code permission requests and notifications.\n\nVersion 1.9.12 (42)\n"
              "Shortcut: Ctrl+Shift+B\nServer: localhost:19485");
    EXPECT_EQ(StatusItemModel::noUpdatesText(), "You're running the latest version of Kestrine (v1.9.12).");
}

}  // namespace
}  // namespace kestrine
