#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace kestrine {

// A passive grab of one key combination on every root window of an X connection, so that its
// presses reach us whichever window has the focus. Caps Lock and Num Lock change the modifier state
// X compares, so the combination is grabbed four times: alone, with Lock, with Num Lock and with both.
// Uses the connection it is given (the toolkit's own) and never reads events from it.
class XcbKeyGrab {
public:
    // The X protocol's error for a request with an unusable argument, answered here for a keysym
    // that no key of this keyboard produces.
    static constexpr int badValue = 2;

    explicit XcbKeyGrab(xcb_connection_t* connection) : connection_(connection) {}
    ~XcbKeyGrab() { ungrab(); }
    XcbKeyGrab(const XcbKeyGrab&) = delete;
    XcbKeyGrab& operator=(const XcbKeyGrab&) = delete;

    // Replaces any previous grab. Returns 0, or the X error code of the first grab that failed
    // (10, BadAccess, when another client holds the combination); after a failure nothing stays
    // grabbed.
    int grab(std::uint32_t keysym, std::uint16_t modifiers);
    void ungrab();

    // Whether `event` is a press of the grabbed combination, with Caps Lock or Num Lock on or off.
    bool matches(const xcb_generic_event_t* event) const;

    // The modifier bit the keyboard's Num_Lock key sets (0 when it has none).
    static std::uint16_t numLockMask(xcb_connection_t* connection);

private:
    struct Grab {
        xcb_window_t root;
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
    };

    xcb_connection_t* connection_;
    std::vector<Grab> grabs_;
    std::vector<xcb_keycode_t> keycodes_;
    std::uint16_t modifiers_ = 0;
    std::uint16_t ignored_ = 0;
};

}  // namespace kestrine
