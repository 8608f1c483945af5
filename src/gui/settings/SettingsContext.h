#pragma once

#include <filesystem>

namespace kestrine {

class AppDefaults;
class BodyStyleSettings;
class GlobalShortcut;
class MainQueue;
class RequestStore;
class SoundPlayer;

// What the settings tabs read and change. Everything but the shortcut is always there; the shortcut
// is absent where the display lets no program grab keys.
struct SettingsContext {
    RequestStore& store;
    AppDefaults& defaults;
    BodyStyleSettings& bodyStyle;
    SoundPlayer& sounds;
    MainQueue& mainQueue;
    GlobalShortcut* shortcut = nullptr;
    // The program the login entry starts: the one running now.
    std::filesystem::path program;
};

}  // namespace kestrine
