#pragma once

#include "core/terminal/AgentTerminal.h"

namespace kestrine::test {

// A terminal that takes every answer and types nothing, for panels whose tests do not look at what
// reaches the agent.
class QuietAgentTerminal final : public AgentTerminal {
public:
    bool sendText(const std::string&, const TerminalTarget&) override { return true; }
    void sendTextTwoStep(const std::string&, const std::string&, const TerminalTarget&,
                         std::function<void(bool)>) override {}
    bool sendKeys(const std::vector<std::string>&, const TerminalTarget&) override { return true; }
    void sendSteps(std::vector<TerminalStep>, const TerminalTarget&, std::function<void(bool)>) override {}
    void focusTerminalTab(const TerminalTarget&, std::function<void(bool)>) override {}
};

}  // namespace kestrine::test
