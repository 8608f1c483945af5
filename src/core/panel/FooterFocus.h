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
    // A parent that drives the focus imposes it; otherwise the footer's own shows.
    FooterButton effectiveFocus(std::optional<FooterButton> imposed) const { return imposed.value_or(localFocused_); }
    static Action actionOf(FooterButton button) {
        return button == FooterButton::dismiss ? Action::dismiss : Action::openInTerminal;
    }

    KeyOutcome handleKey(PanelKey key);

private:
    FooterButton localFocused_ = FooterButton::dismiss;
};

}  // namespace kestrine
