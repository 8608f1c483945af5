#pragma once

#include <optional>
#include <string>

namespace kestrine {

// Where an agent runs, read from the process at the other end of its hook connection: the process,
// its controlling terminal and the terminal's own identity from its environment. Every value was
// checked for its shape before it was kept; a missing one was absent or did not pass.
struct AgentIdentity {
    int pid = 0;
    std::optional<std::string> tty;            // "/dev/pts/3"
    std::optional<std::string> tmuxSocket;     // the server socket named by TMUX
    std::optional<std::string> tmuxPane;       // TMUX_PANE, "%3"
    std::optional<std::string> kittyWindowId;  // KITTY_WINDOW_ID
    std::optional<std::string> kittyListenOn;  // KITTY_LISTEN_ON, "unix:/path" or "unix:@name"
    std::optional<std::string> weztermPane;    // WEZTERM_PANE
    std::optional<std::string> weztermSocket;  // WEZTERM_UNIX_SOCKET
    std::optional<std::string> windowId;       // WINDOWID (X11)
    std::optional<std::string> termProgram;    // TERM_PROGRAM

    bool operator==(const AgentIdentity&) const = default;
    // One line for the log: "pid 812, /dev/pts/3, tmux pane %3".
    std::string describe() const;
};

}  // namespace kestrine
