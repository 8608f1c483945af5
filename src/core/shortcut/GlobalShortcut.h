#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kestrine {

class AppDefaults;
class HotKeyService;
class MainQueue;

// The one system-wide key combination that opens and closes the panel from any program. The
// combination lives in the preferences (prefs::shortcutKeyCode, prefs::shortcutModifiers) as a macOS virtual
// key code and macOS modifier flags, whatever the system we run on, so that one preferences file means the
// same keys everywhere; the hot-key service translates them for its system. Main thread only.
class GlobalShortcut {
public:
    // The device-independent modifier flags stored under prefs::shortcutModifiers.
    struct ModifierFlag {
        static constexpr std::uint64_t shift = 0x20000;
        static constexpr std::uint64_t control = 0x40000;
        static constexpr std::uint64_t option = 0x80000;
        static constexpr std::uint64_t command = 0x100000;
    };

    // The modifier mask a hot-key registration takes.
    struct HotKeyModifier {
        static constexpr std::uint32_t command = 0x0100;
        static constexpr std::uint32_t shift = 0x0200;
        static constexpr std::uint32_t option = 0x0800;
        static constexpr std::uint32_t control = 0x1000;
    };

    // `hotKeys` may be null where the display lets no program grab keys (Wayland): start() then only
    // says how to bind `kestrine toggle` instead.
    GlobalShortcut(AppDefaults& defaults, MainQueue& mainQueue, HotKeyService* hotKeys);
    ~GlobalShortcut();
    GlobalShortcut(const GlobalShortcut&) = delete;
    GlobalShortcut& operator=(const GlobalShortcut&) = delete;

    // What a press does; runs on the main queue, never inside the system's key handling.
    std::function<void()> onTrigger;

    // (Re)registers the combination from the preferences, writing one line for the handler and one
    // for the registration. A failure is only reported; the next start() tries again. Once started,
    // a change of either preference registers the new combination by itself.
    void start();

    bool isRegistered() const { return hotKeyRegistered_; }
    // False where the display lets no program grab keys.
    bool canGrabKeys() const { return hotKeys_ != nullptr; }

    // The stored key code, or B when nothing usable is stored.
    int keyCode() const;
    // "Ctrl+Shift+B" for the default: the modifiers in a fixed order, then the key, named after the keys
    // a Linux keyboard has (the Command flag is the Ctrl key, Control the Super key, Option Alt).
    std::string shortcutDescription() const;

    static std::uint32_t carbonModifiers(std::uint64_t flags);
    // Letters, digits and Space by name; any other key as "Key(<code>)".
    static std::string keyName(int keyCode);

private:
    std::uint64_t storedModifiers() const;
    void stop();
    void scheduleRestart();
    void hotKeyHandler();

    AppDefaults& defaults_;
    MainQueue& mainQueue_;
    HotKeyService* hotKeys_;
    bool handlerInstalled_ = false;
    bool hotKeyRegistered_ = false;
    bool started_ = false;
    bool restartScheduled_ = false;
    int subscription_ = 0;
    // Tasks posted to the main queue hold this weakly, so that none runs after we are gone.
    std::shared_ptr<GlobalShortcut*> self_;
};

}  // namespace kestrine
