#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/models/AgentIdentity.h"
#include "core/terminal/ProcessInspector.h"

namespace kestrine {

// Finds out where the agent behind a hook connection runs: the process at the other end (only one
// of this user), its terminal, and the terminal identity in its environment. Any process of the user
// can post a hook with the token, so nothing read here is trusted for its shape: a pane that is not
// "%N", an id that is not a number, a socket that is not a socket of this user is left out.
class AgentIdentityReader {
public:
    explicit AgentIdentityReader(std::shared_ptr<const ProcessInspector> processes);

    std::optional<AgentIdentity> identify(const ProcessInspector::Connection& connection) const;

    // The identity of process `pid` on `tty` with `environment`, keeping only the values of the right
    // shape.
    static AgentIdentity fromEnvironment(int pid, std::optional<std::string> tty,
                                         const std::map<std::string, std::string>& environment);

private:
    std::shared_ptr<const ProcessInspector> processes_;
};

}  // namespace kestrine
