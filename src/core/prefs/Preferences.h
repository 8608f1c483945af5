#pragma once

#include <limits>

#include "core/prefs/Preference.h"

// Every preference of the program, each declared once: its key in preferences.json, the kind of
// value it holds, its default and its range. The keys and kinds are those of the files users already
// have; reading and writing go through AppDefaults::get and AppDefaults::set, which apply the rest.
namespace kestrine::prefs {

// Sounds and notifications.
inline constexpr Preference<bool> isMuted{"isMuted"};
// Any name is kept, also one the sound list does not know (written by hand): it plays nothing.
inline constexpr Preference<std::string> notificationSound{"notificationSound", "Purr"};
// Registered in the suite, so that a plain read of a fresh file sees it as well.
inline constexpr Preference<bool> toolErrorNotificationsEnabled{"toolErrorNotificationsEnabled", true};
// The desktop banners; the key keeps the name it has in existing files.
inline constexpr Preference<bool> macOSNotificationsEnabled{"macOSNotificationsEnabled"};

// First run, What's New and updates.
inline constexpr Preference<bool> hasCompletedSetup{"hasCompletedSetup"};
// The version whose What's New sheet the user last closed.
inline constexpr Preference<std::optional<std::string>> lastSeenVersion{"lastSeenVersion"};
// The build whose update banner the user dismissed; 0 when none was.
inline constexpr Preference<std::int64_t> dismissedUpdateBuild{"dismissedUpdateBuild"};
// Replaces the build's update address; empty turns updates off.
inline constexpr Preference<std::optional<std::string>> updateBaseURL{"updateBaseURL"};

// The TCP port of the hook server.
inline constexpr Preference<std::int64_t> hookPort{"hookPort", 19485, WholeRange{1, 65535}};

// The global shortcut, as a macOS virtual key code (11 is B) and macOS modifier flags (Command +
// Shift), whatever the system we run on.
inline constexpr Preference<std::int64_t> shortcutKeyCode{
    "shortcutKeyCode", 11, WholeRange{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}};
inline constexpr Preference<std::uint64_t> shortcutModifiers{"shortcutModifiers", 0x120000};

// Appearance. Any number is a width, also one outside the settings slider's range. The position and
// the appearance are raw names that BodyStyleSettings turns into its choices, an unknown name reading
// as the first choice; the colours are hexadecimal texts.
inline constexpr Preference<double> panelWidth{"panelWidth", 900.0};
inline constexpr Preference<std::optional<std::string>> panelPosition{"panelPosition"};
inline constexpr Preference<std::optional<std::string>> appAppearance{"appAppearance"};
inline constexpr Preference<std::optional<std::string>> bodyBackgroundColor{"bodyBackgroundColor"};
inline constexpr Preference<std::optional<std::string>> bodyFontColor{"bodyFontColor"};
inline constexpr Preference<std::optional<std::string>> bodyFontName{"bodyFontName"};

}  // namespace kestrine::prefs
