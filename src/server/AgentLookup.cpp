/*
 * Runs a search at most once to completion and hands the stored answer to each caller, whichever
 * thread asks first.
 */
#include "server/AgentLookup.h"

#include <utility>

namespace kestrine {

AgentLookup::AgentLookup(std::function<std::optional<AgentIdentity>()> find) : find_(std::move(find)) {}

const std::optional<AgentIdentity>& AgentLookup::get() {
    std::call_once(once_, [this] {
        // If find_ throws, call_once leaves the flag unset and the next get() searches again.
        // done_ is set after agent_, so whoever sees it true also sees the answer.
        agent_ = find_();
        done_.store(true, std::memory_order_release);
    });
    return agent_;
}

}  // namespace kestrine
