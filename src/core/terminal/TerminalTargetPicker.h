#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrine {

// Chooses the pane or tab to drive, in the same passes for every terminal: the exact device of the
// agent, then a place running the agent in the session's folder, then any place running the agent,
// then a place in the session's folder whatever runs there.
class TerminalTargetPicker {
public:
    struct Candidate {
        std::string tty;                   // the device of the pane or tab
        bool runsAgent = false;            // a process whose name contains "claude" runs on it
        std::vector<std::string> folders;  // working folders of what runs on it
    };

    enum class Pass { exactDevice, agentInFolder, anyAgent, folderOnly };

    struct Choice {
        std::size_t index = 0;
        Pass pass = Pass::exactDevice;
    };

    static std::optional<Choice> pick(const std::vector<Candidate>& candidates,
                                      const std::optional<std::string>& tty, const std::string& cwd);

    // Whether a process of this name or command is the agent.
    static bool isAgent(const std::string& name, const std::string& command);
    // A folder matches the session's folder when it is that folder or lies inside it.
    static bool folderMatches(const std::string& folder, const std::string& cwd);

    static const char* describe(Pass pass);
};

}  // namespace kestrine
