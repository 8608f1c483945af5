#include "core/shell/StatusItemModel.h"

#include "core/prefs/AppVersion.h"

namespace kestrine {

std::string StatusItemModel::iconSymbol(bool isMuted, std::size_t badgeCount) {
    if (isMuted) return "bell.slash.fill";
    return badgeCount > 0 ? "bell.badge.fill" : "bell.fill";
}

std::vector<StatusItemModel::MenuEntry> StatusItemModel::menu(bool isMuted) {
    // Three full stops, not an ellipsis character, as everywhere else in the program's texts.
    return {
        {Action::toggleMute, isMuted ? "Unmute" : "Mute", ""},
        {Action::openSettings, "Settings...", "Ctrl+,"},
        {Action::showWhatsNew, "What's New", ""},
        {Action::checkForUpdates, "Check for Updates...", ""},
        {Action::separator, "", ""},
        {Action::showAbout, "About Kestrine", ""},
        {Action::separator, "", ""},
        {Action::quit, "Quit Kestrine", "Ctrl+Q"},
    };
}

std::string StatusItemModel::aboutText(const std::string& shortcutDescription) {
    return std::string("Menu bar app for Claude Code permission requests and notifications.\n\nVersion ") +
           AppVersion::version + " (" + std::to_string(AppVersion::build) + ")\nShortcut: " + shortcutDescription +
           "\nServer: localhost:19485";
}

std::string StatusItemModel::noUpdatesText() {
    return std::string("You're running the latest version of Kestrine (v") + AppVersion::version + ").";
}

}  // namespace kestrine
