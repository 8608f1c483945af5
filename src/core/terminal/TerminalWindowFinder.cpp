#include "core/terminal/TerminalWindowFinder.h"

#include <charconv>
#include <deque>
#include <vector>

#include "core/terminal/AgentLineage.h"

namespace kestrine {
namespace {

using Window = WindowTree::Window;

// Bounds for a tree another program may grow while it is walked.
constexpr int kDeepest = 64;
constexpr std::size_t kMostWindows = 100000;

// The client window that holds `window` (itself, or the nearest window above it with WM_STATE); without
// a window manager, which sets WM_STATE, the window under the root. Nothing when it is gone. (Under a
// reparenting window manager the window under the root is the manager's frame, which names no process.)
std::optional<Window> clientHolding(const WindowTree& windows, Window window) {
    for (int depth = 0; depth < kDeepest && window != 0; ++depth) {
        if (windows.isClient(window))
            return window;
        const std::optional<Window> parent = windows.parentOf(window);
        if (!parent || *parent == 0)
            return std::nullopt;
        if (*parent == windows.root())
            return window;
        window = *parent;
    }
    return std::nullopt;
}

// The client window in the tree under `top`: the first with WM_STATE, searched breadth first; without
// a window manager, `top` itself when it shows. (A hidden top-level window, such as the leader window
// of a toolkit, is no client.)
std::optional<Window> clientUnder(const WindowTree& windows, Window top, std::size_t& budget) {
    std::deque<std::pair<Window, int>> pending = {{top, 0}};
    while (!pending.empty() && budget > 0) {
        const auto [window, depth] = pending.front();
        pending.pop_front();
        --budget;
        if (windows.isClient(window))
            return window;
        if (depth < kDeepest) {
            for (Window child : windows.childrenOf(window))
                pending.emplace_back(child, depth + 1);
        }
    }
    return windows.isViewable(top) ? std::optional<Window>(top) : std::nullopt;
}

}  // namespace

TerminalWindowFinder::Outcome TerminalWindowFinder::find(const WindowTree& windows,
                                                         const ProcessInspector& processes,
                                                         const AgentIdentity& agent,
                                                         TerminalTargetPicker::Purpose purpose) {
    const std::string pid = std::to_string(agent.pid);
    const AgentLineage lineage = AgentLineage::of(processes, agent.pid, agent.tty.value_or(""));
    if (!lineage.terminal)
        return {std::nullopt, "the terminal of the agent (pid " + pid + ") is not known"};
    const int terminal = *lineage.terminal;
    const std::string terminalName = "the agent's terminal (pid " + std::to_string(terminal) + ")";

    // The window WINDOWID names, when its client window is the terminal's: the variable is passed on to
    // whatever a program started from another terminal starts.
    std::optional<Found> found;
    std::string note;
    if (agent.windowId) {
        Window id = 0;
        std::from_chars(agent.windowId->data(), agent.windowId->data() + agent.windowId->size(), id);
        const std::optional<Window> client = id != 0 ? clientHolding(windows, id) : std::nullopt;
        const int owner = client ? windows.pidOf(*client) : 0;
        if (client && owner == terminal)
            found = Found{id, *client, terminal};
        else
            note = "WINDOWID " + *agent.windowId +
                   (!client      ? " names no window"
                    : owner == 0 ? " names no process"
                                 : " belongs to process " + std::to_string(owner)) +
                   ", not to " + terminalName + "; ";
    }
    // Else the client window the terminal's process owns.
    if (!found) {
        std::vector<Window> owned;
        std::size_t budget = kMostWindows;
        for (Window top : windows.childrenOf(windows.root())) {
            if (const auto client = clientUnder(windows, top, budget);
                client && windows.pidOf(*client) == terminal)
                owned.push_back(*client);
        }
        if (owned.empty())
            return {std::nullopt, note + "no window of " + terminalName};
        // Several windows of one process: keys may reach another session than the agent's.
        if (owned.size() > 1 && purpose == TerminalTargetPicker::Purpose::typing)
            return {std::nullopt, note + terminalName + " has " + std::to_string(owned.size()) +
                                      " windows: typing could reach another session; nothing typed"};
        found = Found{owned.front(), owned.front(), terminal};
    }
    // Keys go to the session a window shows; a terminal that shows several (tabs, windows of one
    // process) may show another one than the agent's, and X11 cannot tell which.
    if (purpose == TerminalTargetPicker::Purpose::typing && processes.childCount(terminal) > 1)
        return {std::nullopt,
                terminalName + " shows several sessions: typing could reach another one; nothing typed"};
    return {found, {}};
}

}  // namespace kestrine
