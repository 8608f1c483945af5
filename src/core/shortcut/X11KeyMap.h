#pragma once

#include <cstdint>
#include <optional>

namespace kestrine {

// How a stored combination (macOS virtual key code, hot-key modifier mask) reads on an X11 keyboard.
// Plain numbers of the X protocol, so the table is tested without a display.
class X11KeyMap {
public:
    // Core protocol modifier masks.
    struct Mask {
        static constexpr std::uint16_t shift = 0x01;
        static constexpr std::uint16_t lock = 0x02;
        static constexpr std::uint16_t control = 0x04;
        static constexpr std::uint16_t mod1 = 0x08;  // Alt
        static constexpr std::uint16_t mod4 = 0x40;  // Super
    };

    // The X keysym of the key at that position on a US keyboard; absent for codes of keys a PC
    // keyboard does not have (or that only modify others).
    static std::optional<std::uint32_t> keysym(int macKeyCode);

    // The inverse: the key code of the key that gives `keysym` on a US keyboard, with or without
    // Shift (upper-case letters, the shifted symbols, Shift+Tab's ISO_Left_Tab). Absent for modifier
    // keys and for keys the table does not know, the keypad's Num Lock-off names among them.
    static std::optional<int> macKeyCode(std::uint32_t keysym);

    // Command is the Ctrl key, Control the Super key, Option the Alt key, Shift is Shift.
    static std::uint16_t modifiers(std::uint32_t hotKeyModifiers);
};

}  // namespace kestrine
