#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/terminal/TerminalStep.h"
#include "core/terminal/TerminalTarget.h"

namespace kestrine {

// How answers reach the terminal where the agent runs: what the panel and the command line ask of the
// terminal bridge, and what a test records in its place. Called on the main thread.
class AgentTerminal {
public:
    virtual ~AgentTerminal() = default;

    // Types `text` into the agent's terminal and submits it. Gives whether a terminal took it.
    virtual bool sendText(const std::string& text, const TerminalTarget& target) = 0;
    // Sends `first`, then `second` 1.5 seconds later; `done` (optional) hears whether both were taken.
    virtual void sendTextTwoStep(const std::string& first, const std::string& second,
                                 const TerminalTarget& target, std::function<void(bool)> done) = 0;
    // Presses `keys` (see TerminalKeys for the names) in the agent's terminal: the choices of Claude
    // Code's dialogs, pickers and plan prompt are keys, and a pasted digit would be taken as text
    // there. Gives whether a terminal took the first key; the others follow on the main queue.
    virtual bool sendKeys(const std::vector<std::string>& keys, const TerminalTarget& target) = 0;
    // Sends key presses and texts in order, stopping at the first one no terminal takes; `done`
    // (optional) hears whether all were taken.
    virtual void sendSteps(std::vector<TerminalStep> steps, const TerminalTarget& target,
                           std::function<void(bool)> done) = 0;
    // Brings the agent's terminal to the front; `done` (optional) hears on the main queue whether a tab
    // or pane was found.
    virtual void focusTerminalTab(const TerminalTarget& target, std::function<void(bool)> done) = 0;
};

}  // namespace kestrine
