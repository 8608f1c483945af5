#pragma once

#include <cstdint>
#include <optional>

namespace kestrine {

// A combination for the global shortcut, in the values the preferences store: a macOS virtual key
// code and macOS modifier flags.
struct RecordedShortcut {
    int keyCode;
    std::uint64_t modifiers;
    bool operator==(const RecordedShortcut&) const = default;
};

// What the shortcut recorder makes of a key press while it records. A shortcut must hold Command or
// Control (the Ctrl or Super key), so that it cannot take a key the user types; everything else is
// swallowed and the recording goes on.
class ShortcutRecording {
public:
    // `keysym` is the X keysym of the press, as the keyboard's state (Shift, Caps Lock) made it;
    // `flags` are macOS modifier flags. Nothing unless the flags hold Command or Control and the key
    // has a macOS key code: a modifier pressed alone gives nothing, and so do Escape, Return, Space
    // and Shift or Option combinations without Command or Control. Else the key code with the flags
    // cut down to Shift, Control, Option and Command (Caps Lock, Function and any other bit dropped).
    static std::optional<RecordedShortcut> accept(std::uint32_t keysym, std::uint64_t flags);
};

}  // namespace kestrine
