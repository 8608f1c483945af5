/*
 * Left and Right set a fixed button rather than toggling, so repeating one changes nothing yet is
 * still consumed; Return reports the focused button's action.
 */
#include "core/panel/FooterFocus.h"

namespace kestrine {

FooterFocus::KeyOutcome FooterFocus::handleKey(PanelKey key) {
    switch (key) {
        case PanelKey::returnKey:
            return {true, actionOf(localFocused_)};
        case PanelKey::right:
            localFocused_ = FooterButton::openInTerminal;
            return {true, Action::none};
        case PanelKey::left:
            localFocused_ = FooterButton::dismiss;
            return {true, Action::none};
        default:
            return {false, Action::none};
    }
}

}  // namespace kestrine
