#pragma once

#include <optional>
#include <string>

#include "core/models/AgentIdentity.h"
#include "core/terminal/ProcessInspector.h"
#include "core/terminal/TerminalTargetPicker.h"
#include "core/terminal/WindowTree.h"

namespace kestrine {

// Finds the window of the terminal an agent runs in, on a window system where a program can type
// into another's window (X11): the one its WINDOWID names, else one its terminal's process owns.
class TerminalWindowFinder {
public:
    struct Found {
        WindowTree::Window window = 0;  // where the keys go
        WindowTree::Window client = 0;  // the window a window manager activates
        int terminal = 0;               // the terminal's process
    };
    struct Outcome {
        std::optional<Found> found;
        std::string refusal;  // why nothing was found, for the log
    };

    static Outcome find(const WindowTree& windows, const ProcessInspector& processes,
                        const AgentIdentity& agent, TerminalTargetPicker::Purpose purpose);
};

}  // namespace kestrine
