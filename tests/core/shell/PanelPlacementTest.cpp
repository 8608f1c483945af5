/*
 * Checks where the panel's top-left corner lands for a given position, panel size and optional
 * anchor, all measured against one fixed screen area. Each row of the table goes through
 * PanelPlacement::place, and the returned point is compared as a whole, so x and y must both
 * match. Rows share nothing but the area, and a mismatch prints the row's name and lets the rest
 * run.
 */
#include <gtest/gtest.h>

#include "core/shell/PanelPlacement.h"

namespace kestrine {
namespace {

using Position = BodyStyleSettings::PanelPosition;
using Rect = PanelPlacement::Rect;
using Point = PanelPlacement::Point;

// A 1920x1080 screen with a 30-point panel at the top.
const Rect area{0, 30, 1920, 1050};

TEST(PanelPlacementTest, PositionsAndAnchors) {
    struct Row {
        const char* name;
        Position position;
        int width, height;
        std::optional<Rect> anchor;
        Point expected;
    };
    // For an anchored menuBar panel, x is the anchor's centre minus half the width, 1000 + 11 -
    // 450 = 561, held between 0 and 1920 - 900 = 1020. Standing on the bottom edge gives y = 30 +
    // 1050 - 650 = 430; standing above an icon at 1060 gives 1060 - 650 = 410.
    const std::vector<Row> table = {
        {"hangs centred below a tray icon at the top",
         Position::menuBar,
         900,
         650,
         Rect{1000, 4, 22, 22},
         {561, 30}},
        {"near the right end it is pushed left to stay on screen",
         Position::menuBar,
         900,
         650,
         Rect{1890, 4, 22, 22},
         {1020, 30}},
        {"near the left end it is pushed right", Position::menuBar, 900, 650, Rect{5, 4, 22, 22}, {0, 30}},
        {"a tray at the bottom: the panel stands above the icon",
         Position::menuBar,
         900,
         650,
         Rect{1800, 1060, 20, 20},
         {1020, 410}},
        {"a pointer anchor works the same", Position::menuBar, 900, 650, Rect{700, 10, 0, 0}, {250, 30}},
        {"no anchor: top right of the area", Position::menuBar, 900, 650, std::nullopt, {1020, 30}},
        {"right: against the right edge and the bottom",
         Position::right,
         900,
         650,
         Rect{5, 4, 22, 22},
         {1020, 430}},
        {"left: against the left edge and the bottom", Position::left, 900, 650, std::nullopt, {0, 430}},
        {"full height fills the area from its top", Position::right, 900, 1050, std::nullopt, {1020, 30}},
        {"fullscreen: the whole area", Position::fullscreen, 1920, 1050, Rect{1000, 4, 22, 22}, {0, 30}},
        {"taller than the area keeps its top on screen",
         Position::menuBar,
         900,
         1400,
         Rect{1000, 4, 22, 22},
         {561, 30}},
    };
    for (const auto& row : table)
        EXPECT_EQ(PanelPlacement::place(row.position, row.width, row.height, area, row.anchor), row.expected)
            << row.name;
}

}  // namespace
}  // namespace kestrine
