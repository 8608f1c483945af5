#pragma once

#include <optional>
#include <vector>

namespace kestrine {

// The windows of a window system as the terminal bridge looks at them to find a terminal's window:
// the tree under the root and what each window says of itself. Implemented over Xlib for X11, and
// by a table in tests.
class WindowTree {
public:
    using Window = unsigned long;

    virtual ~WindowTree() = default;

    virtual Window root() const = 0;
    // The window's parent (0 for the root); nothing when the window does not exist (any more).
    virtual std::optional<Window> parentOf(Window window) const = 0;
    virtual std::vector<Window> childrenOf(Window window) const = 0;
    // The process that owns the window by its _NET_WM_PID; 0 when it names none.
    virtual int pidOf(Window window) const = 0;
    // Whether the window carries WM_STATE: a client window, which a window manager manages (inside a
    // frame of its own, under a reparenting one).
    virtual bool isClient(Window window) const = 0;
    // Whether the window and all its ancestors are mapped.
    virtual bool isViewable(Window window) const = 0;
};

}  // namespace kestrine
