#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/terminal/ProcessInspector.h"

namespace kestrine {

// Chooses the pane or tab to drive, in the same passes for every terminal: the exact device of the
// agent, then the one place running the agent in the session's folder. Typed text goes only where
// the agent itself is in the foreground, never to a shell, and when two places could be the agent's
// nothing is chosen: an answer typed into the wrong session is worse than none. Bringing a terminal
// to the front may also settle for the one place in the folder whatever runs there.
class TerminalTargetPicker {
public:
    struct Candidate {
        std::string tty;                   // the device of the pane or tab
        bool agentInForeground = false;    // the agent is the foreground job of the device
        std::vector<std::string> folders;  // working folders of what runs on it
    };

    enum class Purpose { typing, focus };
    enum class Pass { exactDevice, agentInFolder, folderOnly };

    struct Choice {
        std::size_t index = 0;
        Pass pass = Pass::exactDevice;
    };

    struct Outcome {
        std::optional<Choice> choice;
        // Why nothing was chosen, for the log; empty when nothing matched at all.
        std::string refusal;
    };

    static Outcome pick(const std::vector<Candidate>& candidates, const std::optional<std::string>& tty,
                        const std::string& cwd, Purpose purpose);

    // What runs on the device `tty`: whether the agent is its foreground job, and the folders.
    static Candidate candidateOn(const ProcessInspector& processes, const std::string& tty);
    // For a terminal that reaches the agent's own window or pane by the identity its hook connection
    // gave: why `purpose` must not be carried out on the agent's device `tty`, or nothing when it may.
    static std::optional<std::string> refusalOnDevice(const ProcessInspector& processes,
                                                      const std::optional<std::string>& tty,
                                                      const std::string& cwd, Purpose purpose);

    // Whether a process of this name or command is the agent.
    static bool isAgent(const std::string& name, const std::string& command);
    // A folder matches the session's folder when it is that folder or lies inside it, compared by
    // their real paths (a folder reached through a symbolic link is the same folder).
    static bool folderMatches(const std::string& folder, const std::string& cwd);

    static const char* describe(Pass pass);
};

}  // namespace kestrine
