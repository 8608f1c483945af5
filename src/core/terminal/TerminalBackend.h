#pragma once

#include <optional>
#include <string>

namespace kestrine {

// A terminal the bridge can drive directly, without AppleScript or the clipboard (tmux, ...).
class TerminalBackend {
public:
    virtual ~TerminalBackend() = default;

    virtual std::string name() const = 0;
    // Types `text` into the agent's pane and submits it. Gives a short description of the pane it
    // used (for the log), or nothing when no pane was found or typing failed.
    virtual std::optional<std::string> sendText(const std::string& text, const std::string& cwd,
                                                const std::optional<std::string>& tty) = 0;
    // Brings the agent's pane to the front; gives the pane's description, or nothing.
    virtual std::optional<std::string> focus(const std::string& cwd,
                                             const std::optional<std::string>& tty) = 0;
};

}  // namespace kestrine
