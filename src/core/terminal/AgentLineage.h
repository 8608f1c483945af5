#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/terminal/ProcessInspector.h"

namespace kestrine {

// The agent's process and the ones above it on its own terminal device (the shell it was started
// from, a wrapper that started it), and above those the terminal: the process that started the
// session on that device and holds its other end. Only a window or pane of that terminal shows the
// agent. A program started from another terminal (an IDE) hands that terminal's identity on to every
// agent it starts; that terminal is an ancestor of the agent too, but on another device.
struct AgentLineage {
    std::vector<int> onDevice;    // the agent first, then each parent while it runs on the same device
    std::optional<int> terminal;  // nothing when the line ends (in the first process) or is too long

    static AgentLineage of(const ProcessInspector& processes, int pid, const std::string& tty);

    // Whether `pid` is the agent or one of its ancestors on its device.
    bool holds(int pid) const;
};

}  // namespace kestrine
