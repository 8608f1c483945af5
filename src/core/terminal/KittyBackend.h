#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/terminal/ProcessInspector.h"
#include "core/terminal/TerminalBackend.h"
#include "core/terminal/TerminalTargetPicker.h"

namespace kestrine {

// Drives kitty through its remote control (`kitty @ --to SOCKET`), for an agent whose hook connection
// named its kitty window and the socket its kitty listens on: that window or none, never a guess, and
// only when kitty lists the agent (or what started it on its device) in that window's foreground.
// Text goes on standard input (never as an argument, where kitty would read escapes); a text of
// several lines goes as a bracketed paste, as Claude Code asks of its terminal, so that its line
// breaks submit nothing. kitty only listens when kitty.conf says so; without that the agent cannot
// be reached and the log says what to set. An agent inside tmux is left to tmux.
class KittyBackend final : public TerminalBackend {
public:
    // `program` is the kitty executable.
    KittyBackend(std::shared_ptr<const ProcessInspector> processes, std::string program = "kitty");

    std::string name() const override { return "kitty"; }
    std::optional<std::string> sendText(const std::string& text, const std::string& cwd,
                                        const AgentIdentity& agent) override;
    std::optional<std::string> paste(const std::string& text, const std::string& cwd,
                                     const AgentIdentity& agent) override;
    std::optional<std::string> sendKeys(const std::vector<std::string>& keys, const std::string& cwd,
                                        const AgentIdentity& agent) override;
    std::optional<std::string> focus(const std::string& cwd, const AgentIdentity& agent) override;

    // The processes in the foreground of window `windowId`, in what `kitty @ ls` printed; nothing when
    // the listing does not hold that window (or is not kitty's listing).
    static std::optional<std::vector<int>> foregroundOf(const std::string& listing,
                                                        const std::string& windowId);

    // What kitty.conf needs for Kestrine to reach its windows.
    static constexpr const char* settingsNeeded =
        "allow_remote_control socket-only and listen_on unix:@kitty-{kitty_pid} in kitty.conf";

private:
    // The agent's window ("id:N"), when typing there (or bringing it to the front) is safe; logs why
    // not.
    std::optional<std::string> windowOf(const std::string& cwd, const AgentIdentity& agent,
                                        TerminalTargetPicker::Purpose purpose) const;
    // Why the window the agent's identity names cannot be shown to be the agent's, or nothing when it is.
    std::optional<std::string> notTheAgents(const AgentIdentity& agent) const;
    // Runs a remote control command at the agent's kitty; gives its output, or nothing when kitty
    // refused (logged).
    std::optional<std::string> remote(const AgentIdentity& agent, std::vector<std::string> args,
                                      const std::optional<std::string>& input = std::nullopt) const;
    std::optional<std::string> sendInput(const std::string& bytes, const std::string& cwd,
                                         const AgentIdentity& agent);

    std::shared_ptr<const ProcessInspector> processes_;
    std::string program_;
};

}  // namespace kestrine
