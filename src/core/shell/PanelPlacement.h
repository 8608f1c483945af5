#pragma once

#include <optional>

#include "core/prefs/BodyStyleSettings.h"

namespace kestrine {

// Where the panel window goes, in screen coordinates with the origin at the top left.
class PanelPlacement {
public:
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
        int right() const { return x + width; }
        int bottom() const { return y + height; }
        bool operator==(const Rect&) const = default;
    };
    struct Point {
        int x = 0, y = 0;
        bool operator==(const Point&) const = default;
    };

    // `area` is the screen's available area (without panels and docks). `anchor` is the tray icon's
    // rectangle, or a point-sized rectangle at the pointer, or absent when neither is known.
    // menuBar: hung from the anchor (below it when the anchor is in the upper half of the screen,
    // above it otherwise), centred on it and pulled inside the area; right: against the right edge;
    // left and fullscreen: against the left edge. Always at the bottom of the area when it does
    // not hang from an anchor, and never outside it.
    static Point place(BodyStyleSettings::PanelPosition position, int panelWidth, int panelHeight,
                       const Rect& area, const std::optional<Rect>& anchor);
};

}  // namespace kestrine
