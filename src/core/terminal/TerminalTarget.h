#pragma once

#include <optional>
#include <string>

#include "core/models/AgentIdentity.h"

namespace kestrine {

// The agent an answer is meant for: its session's folder and transcript, and where its hook
// connection said it runs, when it did. With that identity the terminal is known exactly; without
// it the bridge looks for the agent by device and folder. Answers for one session reach its terminal
// in the order they were given; without a session id, the transcript or else the folder stands for it.
struct TerminalTarget {
    std::string cwd;
    std::string transcriptPath;
    std::optional<AgentIdentity> agent;
    std::string sessionId = {};

    // What keeps this target's answers in order.
    std::string lane() const {
        return !sessionId.empty() ? sessionId : !transcriptPath.empty() ? transcriptPath : cwd;
    }
};

}  // namespace kestrine
