#pragma once

#include <optional>
#include <string>

#include "core/models/AgentIdentity.h"

namespace kestrine {

// The agent an answer is meant for: its session's folder and transcript, and where its hook
// connection said it runs, when it did. With that identity the terminal is known exactly; without
// it the bridge looks for the agent by device and folder.
struct TerminalTarget {
    std::string cwd;
    std::string transcriptPath;
    std::optional<AgentIdentity> agent;
};

}  // namespace kestrine
