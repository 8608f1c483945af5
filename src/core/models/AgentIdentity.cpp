/*
 * Builds the log line for an agent: the pid first, then those of the chosen terminal values that
 * are present; the three socket values are left out.
 */
#include "core/models/AgentIdentity.h"

namespace kestrine {

std::string AgentIdentity::describe() const {
    std::string text = "pid " + std::to_string(pid);
    auto add = [&](const std::optional<std::string>& value, const char* label) {
        if (value)
            text += std::string(", ") + label + *value;
    };
    add(tty, "");
    add(tmuxPane, "tmux pane ");
    add(kittyWindowId, "kitty window ");
    add(weztermPane, "WezTerm pane ");
    add(windowId, "X11 window ");
    add(termProgram, "");
    return text;
}

}  // namespace kestrine
