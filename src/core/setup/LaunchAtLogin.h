#pragma once

#include <filesystem>
#include <string>

#include "core/util/Status.h"

namespace kestrine {

// Starts Kestrine when the user logs in, through an XDG autostart entry that every freedesktop
// session (GNOME, KDE, Xfce, ...) reads, and tells whether that entry is on.
class LaunchAtLogin {
public:
    // $XDG_CONFIG_HOME/autostart/kestrine.desktop; $HOME/.config/autostart/... when XDG_CONFIG_HOME is
    // unset, empty or not absolute.
    static std::filesystem::path entryPath();
    // On when the file exists and is neither hidden (Hidden=true) nor disabled
    // (X-GNOME-Autostart-enabled=false) in its [Desktop Entry] group.
    static bool isEnabled();
    // Writes the entry (creating the autostart folder) so that it starts `program`, an absolute path;
    // an earlier entry is replaced whole, so one the session had hidden or disabled is on again.
    static Status enable(const std::filesystem::path& program);
    // Removes the entry; one that is already gone is no failure.
    static Status disable();
    // The entry's text.
    static std::string entryText(const std::filesystem::path& program);
};

}  // namespace kestrine
