#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrine {

// The fonts the appearance settings offer for the body text: the label shown and the name stored.
// Most are names of fonts a Linux desktop does not have; they are kept as they are, so a preferences
// file means the same everywhere, and the drawing side falls back to a font of the same kind.
struct BodyFontChoice {
    std::string label;
    std::optional<std::string> fontName;  // none: the system font
    bool fixedPitch = false;

    static const std::vector<BodyFontChoice>& all();
    // Whether a stored name is one of the fixed-pitch choices, so that a stand-in is fixed-pitch too.
    static bool isFixedPitch(const std::string& fontName);
};

}  // namespace kestrine
