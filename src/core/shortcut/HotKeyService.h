#pragma once

#include <cstdint>
#include <functional>

namespace kestrine {

// The system's global hot-key facility as GlobalShortcut drives it: one handler for presses and one
// registered combination at a time. Statuses are the platform's own numbers, 0 meaning success, so
// that the diagnostic lines show what the system said (on X11 the protocol error, 10 for a
// combination another program already holds).
class HotKeyService {
public:
    using PressHandler = std::function<void()>;

    virtual ~HotKeyService() = default;

    // Starts delivering presses of the registered combination to `pressed`.
    virtual int installHandler(PressHandler pressed) = 0;
    virtual void removeHandler() = 0;

    // `keyCode` is a macOS virtual key code and `modifiers` a hot-key modifier mask (Command 0x0100,
    // Shift 0x0200, Option 0x0800, Control 0x1000): what the preferences hold, whatever the system.
    virtual int registerHotKey(int keyCode, std::uint32_t modifiers) = 0;
    virtual void unregisterHotKey() = 0;
};

}  // namespace kestrine
