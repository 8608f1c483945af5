#pragma once

namespace kestrine {

// A window property as an X11 display hands it over (XGetWindowProperty). Any client of the display
// may set any property on any window, with any type, format and length, so nothing in it is trusted
// for its shape.
struct WindowProperty {
    unsigned long type = 0;  // the type's atom; 0 when the window has no such property
    int format = 0;          // 8, 16 or 32 bits an item
    unsigned long items = 0;
    // The items: bytes for format 8, shorts for 16, and longs for 32 (Xlib's way, whatever the size
    // of a long). Null when there are none.
    const unsigned char* data = nullptr;

    // The process a _NET_WM_PID property names: a single item of type `cardinal` (the CARDINAL atom)
    // and format 32 that is a process id, from 1 to the largest int; 0 for anything else.
    int processId(unsigned long cardinal) const;
};

}  // namespace kestrine
