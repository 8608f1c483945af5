#pragma once

#include "core/terminal/AgentTerminal.h"

namespace kestrine::test {

// A terminal that types nothing and never answers, for panels whose tests do not look at what reaches
// the agent: an answer given there stays on its way.
class QuietAgentTerminal final : public AgentTerminal {
public:
    void sendText(const std::string&, const TerminalTarget&, Done) override {}
    void sendTextTwoStep(const std::string&, const std::string&, const TerminalTarget&, Done) override {}
    void sendKeys(const std::vector<std::string>&, const TerminalTarget&, Done) override {}
    void sendSteps(std::vector<TerminalStep>, const TerminalTarget&, Done) override {}
    void focusTerminalTab(const TerminalTarget&, Done) override {}
};

}  // namespace kestrine::test
