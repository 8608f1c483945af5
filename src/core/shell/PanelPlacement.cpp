/*
 * Works out the panel's top left corner from the wanted position, the panel's size, the screen
 * area and an optional anchor; both axes pass through clamps, so the order of the cases carries
 * the logic.
 */
#include "core/shell/PanelPlacement.h"

#include <algorithm>

namespace kestrine {

PanelPlacement::Point PanelPlacement::place(BodyStyleSettings::PanelPosition position, int panelWidth,
                                            int panelHeight, const Rect& area,
                                            const std::optional<Rect>& anchor) {
    using Position = BodyStyleSettings::PanelPosition;
    // Inside the area as far as the panel's size allows; a panel larger than the area keeps its
    // top left corner on screen.
    const auto clampX = [&](int x) { return std::max(area.x, std::min(x, area.right() - panelWidth)); };
    // The outer max wins when the two limits conflict: a panel 1200 high in an area from 0 to 1080
    // gives -120, which becomes 0.
    const auto clampY = [&](int y) { return std::max(area.y, std::min(y, area.bottom() - panelHeight)); };
    const int bottom = clampY(area.bottom() - panelHeight);
    switch (position) {
        case Position::right:
            return {clampX(area.right() - panelWidth), bottom};
        case Position::left:
        case Position::fullscreen:
            return {area.x, bottom};
        case Position::menuBar:
            break;
    }
    if (!anchor)
        return {clampX(area.right() - panelWidth), clampY(area.y)};
    const int centre = anchor->x + anchor->width / 2;
    // Midpoints are compared, doubling as the guess at which edge the anchor's bar sits on.
    const bool anchorAbove = anchor->y + anchor->height / 2 < area.y + area.height / 2;
    // An anchor at y 1056 in an area 1056 high counts as low, so a panel 600 high starts at 456.
    const int y = anchorAbove ? anchor->bottom() : anchor->y - panelHeight;
    return {clampX(centre - panelWidth / 2), clampY(y)};
}

}  // namespace kestrine
