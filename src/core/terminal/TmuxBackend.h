#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/terminal/ProcessInspector.h"
#include "core/terminal/TerminalBackend.h"
#include "core/terminal/TerminalTargetPicker.h"

namespace kestrine {

// Drives tmux: finds the agent's pane (the one its hook connection named, else by device and folder on
// any tmux server the user runs), delivers the text through a named paste buffer loaded from standard
// input (so the text is never a command argument and never read as key names), pastes it into the
// pane and presses Enter. Key presses go by their tmux names.
class TmuxBackend final : public TerminalBackend {
public:
    struct Pane {
        std::string socket;     // the server's socket path
        std::string id;         // "%3"
        std::string tty;        // "/dev/pts/4"
        std::string windowId;   // "@1"
        std::string sessionId;  // "$0"
    };

    // `socketFolders` are searched for server sockets; `program` is the tmux executable.
    TmuxBackend(std::vector<std::filesystem::path> socketFolders,
                std::shared_ptr<const ProcessInspector> processes, std::string program = "tmux");

    // Where tmux puts its sockets: $TMUX_TMPDIR/tmux-UID and /tmp/tmux-UID.
    static std::vector<std::filesystem::path> defaultSocketFolders();

    std::string name() const override { return "tmux"; }
    std::optional<std::string> sendText(const std::string& text, const std::string& cwd,
                                        const AgentIdentity& agent) override;
    std::optional<std::string> paste(const std::string& text, const std::string& cwd,
                                     const AgentIdentity& agent) override;
    std::optional<std::string> sendKeys(const std::vector<std::string>& keys, const std::string& cwd,
                                        const AgentIdentity& agent) override;
    std::optional<std::string> focus(const std::string& cwd, const AgentIdentity& agent) override;

    // The sockets of the user's running servers, the current client's server ($TMUX) included.
    std::vector<std::string> serverSockets() const;
    std::vector<Pane> listPanes() const;
    std::vector<Pane> listPanes(const std::string& socket) const;
    // The panes in what `list-panes -a -F` printed with our format on the server at `socket`; lines
    // of any other shape are skipped.
    static std::vector<Pane> parsePanes(const std::string& socket, const std::string& listing);

private:
    struct Found {
        Pane pane;
        std::string description;  // which pane, and by which pass it was chosen
    };

    // The pane the hook connection named when it did (that pane or none), else the picker's choice
    // among all panes by device and folder.
    std::optional<Found> findPane(const std::string& cwd, const AgentIdentity& agent,
                                  TerminalTargetPicker::Purpose purpose) const;
    std::optional<std::string> pasteAndMaybeSubmit(const std::string& text, const std::string& cwd,
                                                   const AgentIdentity& agent, bool submit);
    bool tmux(const std::string& socket, std::vector<std::string> args,
              const std::optional<std::string>& input = std::nullopt) const;

    std::vector<std::filesystem::path> socketFolders_;
    std::shared_ptr<const ProcessInspector> processes_;
    std::string program_;
};

}  // namespace kestrine
