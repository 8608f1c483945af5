#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/AgentIdentity.h"

namespace kestrine {

// A terminal the bridge can type into (tmux, kitty, X11 windows, ...), tried in the bridge's order.
// `agent` is what is known of where the agent runs: at least its device when that is known, and the
// terminal's own identity when its hook connection told.
class TerminalBackend {
public:
    virtual ~TerminalBackend() = default;

    virtual std::string name() const = 0;
    // Types `text` into the agent's pane and submits it. Gives a short description of the pane it
    // used (for the log), or nothing when no pane was found or typing failed.
    virtual std::optional<std::string> sendText(const std::string& text, const std::string& cwd,
                                                const AgentIdentity& agent) = 0;
    // Pastes `text` into the agent's pane without submitting it (a text field inside one of the agent's
    // own screens, left with other keys). Gives the pane's description, or nothing.
    virtual std::optional<std::string> paste(const std::string& text, const std::string& cwd,
                                             const AgentIdentity& agent) = 0;
    // Presses `keys` (names from TerminalKeys' vocabulary, which the bridge has checked) in the agent's
    // pane, as key presses rather than text, in order and with nothing added. Gives the pane's
    // description, or nothing when no pane was found or sending failed.
    virtual std::optional<std::string> sendKeys(const std::vector<std::string>& keys, const std::string& cwd,
                                                const AgentIdentity& agent) = 0;
    // Brings the agent's pane to the front; gives the pane's description, or nothing.
    virtual std::optional<std::string> focus(const std::string& cwd, const AgentIdentity& agent) = 0;

    // Whether this terminal can press keys at all. One that can only type text is sent a sequence of
    // digit keys as the digit text, submitted, when no terminal pressed them.
    virtual bool pressesKeys() const { return true; }
    // When no terminal found the agent: brings some window of this terminal to the front, so that the
    // user still has a terminal to answer in. Gives whether one came forward.
    virtual bool bringAnyForward() { return false; }
};

}  // namespace kestrine
