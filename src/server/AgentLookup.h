#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

#include "core/models/AgentIdentity.h"

namespace kestrine {

// Where the agent at the other end of one connection runs, found once by whoever asks first.
// Finding it searches the process table, so it is asked off the server thread, and while the
// connection is still open: a peer that has hung up can no longer be found.
class AgentLookup {
public:
    explicit AgentLookup(std::function<std::optional<AgentIdentity>()> find);

    // Whether get() answers without searching.
    bool done() const { return done_.load(std::memory_order_acquire); }
    // Searches the first time; safe from any thread.
    const std::optional<AgentIdentity>& get();

private:
    std::function<std::optional<AgentIdentity>()> find_;
    std::once_flag once_;
    std::optional<AgentIdentity> agent_;
    std::atomic<bool> done_{false};
};

}  // namespace kestrine
