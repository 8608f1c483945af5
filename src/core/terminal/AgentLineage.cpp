#include "core/terminal/AgentLineage.h"

#include <algorithm>

namespace kestrine {
namespace {

// Far deeper than any shell, wrapper and agent stack; a bound for a table that changes under us.
constexpr std::size_t kDeepest = 64;

}  // namespace

AgentLineage AgentLineage::of(const ProcessInspector& processes, int pid, const std::string& tty) {
    AgentLineage lineage;
    if (pid <= 0 || tty.empty() || processes.terminalOf(pid) != tty)
        return lineage;
    for (std::optional<int> current = pid; current && lineage.onDevice.size() < kDeepest;) {
        lineage.onDevice.push_back(*current);
        const std::optional<int> parent = processes.parentOf(*current);
        if (parent && processes.terminalOf(*parent) != tty) {
            lineage.terminal = parent;
            break;
        }
        current = parent;
    }
    return lineage;
}

bool AgentLineage::holds(int pid) const {
    return std::find(onDevice.begin(), onDevice.end(), pid) != onDevice.end();
}

}  // namespace kestrine
