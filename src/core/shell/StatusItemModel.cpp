/*
 * Turns the state passed in by the caller into the tray item's icon name, menu entries, tool tip
 * and alert texts. The functions are static and keep nothing between calls, so a caller has to ask
 * again after the mute state, the pending count or the port holder changes. The port holder
 * affects both the menu and the tool tip, and both take its wording from the same headline.
 */
#include "core/shell/StatusItemModel.h"

#include "core/prefs/AppVersion.h"

namespace kestrine {

// Muting is tested first and hides the count: muted with three pending still gives the struck-out
// bell.
std::string StatusItemModel::iconSymbol(bool isMuted, std::size_t badgeCount) {
    if (isMuted)
        return "bell.slash.fill";
    return badgeCount > 0 ? "bell.badge.fill" : "bell.fill";
}

std::vector<StatusItemModel::MenuEntry> StatusItemModel::menu(
    bool isMuted, const std::optional<PortHolder>& foreignPortHolder) {
    std::vector<MenuEntry> entries;
    // These two go in before the usual entries are appended, which puts the problem on top with a
    // separator under it. Without a holder the menu starts directly with the mute entry.
    if (foreignPortHolder) {
        entries.push_back({Action::showPortProblem, foreignPortHolder->headline() + "...", ""});
        entries.push_back({Action::separator, "", ""});
    }
    // Three full stops, not an ellipsis character, as everywhere else in the program's texts.
    const std::vector<MenuEntry> usual = {
        {Action::toggleMute, isMuted ? "Unmute" : "Mute", ""},
        {Action::openSettings, "Settings...", "Ctrl+,"},
        {Action::showWhatsNew, "What's New", ""},
        {Action::checkForUpdates, "Check for Updates...", ""},
        {Action::separator, "", ""},
        {Action::showAbout, "About Kestrine", ""},
        {Action::separator, "", ""},
        {Action::quit, "Quit Kestrine", "Ctrl+Q"},
    };
    entries.insert(entries.end(), usual.begin(), usual.end());
    return entries;
}

std::string StatusItemModel::toolTip(const std::optional<PortHolder>& foreignPortHolder) {
    if (!foreignPortHolder)
        return title;
    // The title is a plain character pointer, so it must become a std::string before "+" can join
    // it to a literal.
    return std::string(title) + ": " + foreignPortHolder->headline() + " (" + foreignPortHolder->address +
           "), not by Kestrine";
}

std::string StatusItemModel::aboutText(const std::string& shortcutDescription, unsigned short port) {
    return std::string("Menu bar app for Claude Code permission requests and notifications.\n\nVersion ") +
           AppVersion::version + " (" + std::to_string(AppVersion::build) +
           ")\nShortcut: " + shortcutDescription + "\nServer: 127.0.0.1:" + std::to_string(port);
}

// The two texts differ because a socket left listening brings the program back by itself, while a
// copy started otherwise stays down until somebody runs it.
std::string StatusItemModel::quitNote(bool startedOnHook) {
    if (startedOnHook)
        return "It starts again with the next hook from Claude Code. To keep it stopped until you log in "
               "again, run: systemctl --user stop kestrine.socket";
    return "Until it runs again, Claude Code's hooks cannot reach it: Claude Code reports the hook as failed "
           "and asks in its own terminal. To have it start on the first hook, run: kestrine service enable";
}

// No check happens here; the caller must already know that there is nothing newer.
std::string StatusItemModel::noUpdatesText() {
    return std::string("You're running the latest version of Kestrine (v") + AppVersion::version + ").";
}

}  // namespace kestrine
