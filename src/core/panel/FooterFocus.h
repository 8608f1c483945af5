#pragma once

#include <optional>

#include "core/panel/PanelKey.h"

namespace kestrine {

// The buttons of the bar under every detail, left to right.
enum class FooterButton { dismiss, openInTerminal };

// The keyboard focus of a footer that handles its own keys (under a notification): Left and Right
// move between the two buttons, Return activates the focused one.
class FooterFocus {
public:
    enum class Action { none, dismiss, openInTerminal };
    struct KeyOutcome {
        bool consumed = false;
        Action action = Action::none;
    };

    FooterButton localFocused() const { return localFocused_; }
    // The button drawn as focused. A standalone footer shows its own focus. Under a detail that
    // drives the keyboard, the footer shows only what the detail imposes, and nothing while the
    // focus is on the detail's own buttons: one button looks chosen, never two.
    std::optional<FooterButton> shownFocus(bool standalone, std::optional<FooterButton> imposed) const {
        return standalone ? std::optional<FooterButton>(localFocused_) : imposed;
    }
    static Action actionOf(FooterButton button) {
        return button == FooterButton::dismiss ? Action::dismiss : Action::openInTerminal;
    }

    KeyOutcome handleKey(PanelKey key);

private:
    FooterButton localFocused_ = FooterButton::dismiss;
};

}  // namespace kestrine
