#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/terminal/ProcessInspector.h"
#include "core/terminal/TerminalBackend.h"
#include "core/terminal/TerminalTargetPicker.h"

namespace kestrine {

// Any terminal on X11 (GNOME Terminal, Konsole, xterm, Alacritty, ...): finds the agent's terminal
// window (see TerminalWindowFinder: the one its WINDOWID names, else one the terminal's process owns,
// and only when that process is the agent's terminal), makes it the active window, and types as key
// presses through XTEST (libxdo, which also types characters missing from the keymap). Nothing is
// typed unless the window is confirmed to have the keyboard, nor into a terminal process that shows
// several sessions (tabs, or windows of one process): X11 cannot tell which of them has the keyboard.
// A line break is typed as a backslash and Enter, which Claude Code reads as a new line in the same
// message rather than as sending it. Without an X display it reaches nothing. Called on the terminal
// bridge's threads: each call opens a display connection of its own (never the GUI's), and one call
// at a time moves the focus and types, since the keyboard is one for every session.
class X11TerminalBackend final : public TerminalBackend {
public:
    explicit X11TerminalBackend(std::shared_ptr<const ProcessInspector> processes);

    std::string name() const override { return "X11"; }
    std::optional<std::string> sendText(const std::string& text, const std::string& cwd,
                                        const AgentIdentity& agent) override;
    std::optional<std::string> paste(const std::string& text, const std::string& cwd,
                                     const AgentIdentity& agent) override;
    std::optional<std::string> sendKeys(const std::vector<std::string>& keys, const std::string& cwd,
                                        const AgentIdentity& agent) override;
    std::optional<std::string> focus(const std::string& cwd, const AgentIdentity& agent) override;

private:
    class Session;
    // The agent's window brought to the front with the keyboard, or nothing (logged).
    std::unique_ptr<Session> activeWindowOf(const std::string& cwd, const AgentIdentity& agent,
                                            TerminalTargetPicker::Purpose purpose) const;
    std::optional<std::string> type(const std::string& text, bool submit, const std::string& cwd,
                                    const AgentIdentity& agent);

    std::shared_ptr<const ProcessInspector> processes_;
    std::mutex keyboard_;
};

}  // namespace kestrine
