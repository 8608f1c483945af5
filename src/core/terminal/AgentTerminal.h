#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/terminal/TerminalStep.h"
#include "core/terminal/TerminalTarget.h"

namespace kestrine {

// How answers reach the terminal where the agent runs: what the panel and the command line ask of the
// terminal bridge, and what a test records in its place. Called on the main thread, which never waits
// for a terminal: each call returns at once, and its `done` (optional) hears on the main queue whether
// the terminal took what was sent. One session's calls reach its terminal in the order they were made.
class AgentTerminal {
public:
    using Done = std::function<void(bool)>;

    virtual ~AgentTerminal() = default;

    // Types `text` into the agent's terminal and submits it.
    virtual void sendText(const std::string& text, const TerminalTarget& target, Done done) = 0;
    // Sends `first`, then `second` 1.5 seconds later; `done` hears whether both were taken.
    virtual void sendTextTwoStep(const std::string& first, const std::string& second,
                                 const TerminalTarget& target, Done done) = 0;
    // Presses `keys` (see TerminalKeys for the names) in the agent's terminal: the choices of Claude
    // Code's dialogs, pickers and plan prompt are keys, and a pasted digit would be taken as text
    // there. `done` hears whether all were taken.
    virtual void sendKeys(const std::vector<std::string>& keys, const TerminalTarget& target, Done done) = 0;
    // Sends key presses and texts in order, stopping at the first one no terminal takes; `done` hears
    // whether all were taken.
    virtual void sendSteps(std::vector<TerminalStep> steps, const TerminalTarget& target, Done done) = 0;
    // Brings the agent's terminal to the front; `done` hears whether a tab or pane was found.
    virtual void focusTerminalTab(const TerminalTarget& target, Done done) = 0;
};

}  // namespace kestrine
