#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/terminal/TerminalBackend.h"

namespace kestrine::test {

// A terminal of a test that only types text: it finds no pane to paste into, press keys in or bring
// forward. Fakes that care only about what is typed derive from it and say how they type.
class TypingOnlyTerminal : public TerminalBackend {
public:
    std::optional<std::string> paste(const std::string&, const std::string&, const AgentIdentity&) override {
        return std::nullopt;
    }
    std::optional<std::string> sendKeys(const std::vector<std::string>&, const std::string&,
                                        const AgentIdentity&) override {
        return std::nullopt;
    }
    std::optional<std::string> focus(const std::string&, const AgentIdentity&) override {
        return std::nullopt;
    }
};

}  // namespace kestrine::test
