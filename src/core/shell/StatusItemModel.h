#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/util/PortHolder.h"

namespace kestrine {

// What the tray item shows and offers: its icon by the store's state, the context menu's entries and
// the texts of its two alerts.
class StatusItemModel {
public:
    static constexpr const char* title = "Kestrine";

    // "bell.slash.fill" while muted, "bell.badge.fill" while anything is pending, else "bell.fill".
    static std::string iconSymbol(bool isMuted, std::size_t badgeCount);

    enum class Action {
        showPortProblem,
        toggleMute,
        openSettings,
        showWhatsNew,
        checkForUpdates,
        showAbout,
        quit,
        separator
    };
    struct MenuEntry {
        Action action;
        std::string title;     // empty for a separator
        std::string shortcut;  // the key shown beside the title, as the desktop labels it
    };
    // With another user's program on the hook port (`foreignPortHolder`), the menu starts with it: the
    // entry opens the panel, whose card says what to do.
    static std::vector<MenuEntry> menu(bool isMuted,
                                       const std::optional<PortHolder>& foreignPortHolder = std::nullopt);
    static std::string toolTip(const std::optional<PortHolder>& foreignPortHolder);

    static std::string aboutText(const std::string& shortcutDescription, unsigned short port);
    static constexpr const char* noUpdatesTitle = "No Updates Available";
    static std::string noUpdatesText();
    // Said on quitting: what Claude Code's hooks meet until Kestrine runs again. `startedOnHook`: this
    // copy was started by the service manager's socket, which starts it again on the next hook.
    static constexpr const char* quitTitle = "Kestrine quit";
    static std::string quitNote(bool startedOnHook);
};

}  // namespace kestrine
