/*
 * Serves a fixed table of body fonts, built once on first use, and looks stored names up in it.
 */
#include "core/prefs/BodyFontChoice.h"

namespace kestrine {

const std::vector<BodyFontChoice>& BodyFontChoice::all() {
    static const std::vector<BodyFontChoice> choices = {
        {"System Default", std::nullopt, false},
        {"SF Mono", "SFMono-Regular", true},
        {"Menlo", "Menlo", true},
        {"Courier New", "Courier New", true},
        {"Georgia", "Georgia", false},
        {"Helvetica Neue", "HelveticaNeue", false},
        {"Avenir", "Avenir", false},
        {"Palatino", "Palatino", false},
    };
    return choices;
}

// Compares stored names, not labels: "SFMono-Regular" gives true, "SF Mono" false. The system
// entry has no name, so no text matches it.
bool BodyFontChoice::isFixedPitch(const std::string& fontName) {
    for (const BodyFontChoice& choice : all())
        if (choice.fontName == fontName)
            return choice.fixedPitch;
    return false;
}

}  // namespace kestrine
