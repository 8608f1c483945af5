#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/terminal/ProcessInspector.h"
#include "core/terminal/TerminalBackend.h"
#include "core/terminal/TerminalTargetPicker.h"
#include "core/util/ProcessRunner.h"

namespace kestrine {

// Drives WezTerm through its command line (`wezterm cli`), for an agent whose hook connection named
// its WezTerm pane: that pane or none, never a guess, and only when WezTerm lists that pane on the
// agent's own device. Text goes on standard input (never as an
// argument), as a paste that WezTerm brackets when the program asked for it, so a multi-line answer
// stays one input; Enter and the other keys go as the bytes a terminal sends for them. An agent
// inside tmux is left to tmux: the WezTerm pane shows tmux, which decides where keys go.
class WezTermBackend final : public TerminalBackend {
public:
    // `program` is the wezterm executable.
    WezTermBackend(std::shared_ptr<const ProcessInspector> processes, std::string program = "wezterm");

    std::string name() const override { return "WezTerm"; }
    std::optional<std::string> sendText(const std::string& text, const std::string& cwd,
                                        const AgentIdentity& agent) override;
    std::optional<std::string> paste(const std::string& text, const std::string& cwd,
                                     const AgentIdentity& agent) override;
    std::optional<std::string> sendKeys(const std::vector<std::string>& keys, const std::string& cwd,
                                        const AgentIdentity& agent) override;
    std::optional<std::string> focus(const std::string& cwd, const AgentIdentity& agent) override;

    // The device of pane `pane` in what `wezterm cli list --format json` printed; nothing when the
    // listing does not hold the pane or does not say (a WezTerm older than its tty_name field).
    static std::optional<std::string> ttyOf(const std::string& listing, const std::string& pane);

private:
    // The agent's pane, when typing there (or bringing it to the front) is safe; logs why not.
    std::optional<std::string> paneOf(const std::string& cwd, const AgentIdentity& agent,
                                      TerminalTargetPicker::Purpose purpose) const;
    ProcessRunner::Result cli(const AgentIdentity& agent, std::vector<std::string> args,
                              const std::optional<std::string>& input = std::nullopt) const;

    std::shared_ptr<const ProcessInspector> processes_;
    std::string program_;
};

}  // namespace kestrine
