#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/prefs/HookPort.h"
#include "core/util/Status.h"

namespace kestrine {

// Registers Kestrine as HTTP hooks in Claude Code's user settings (~/.claude/settings.json), removes
// that registration, and tells whether it is present. Our entries are recognised by "19485" in a
// handler's URL, by our token header, or by a loopback URL on the hook port in use, never by position; every
// other entry and member of the file survives both ways. Each of our handlers sends the per-user token, so
// that the hook server can tell it from other senders. Every operation takes the hook port; by default the
// one in the preferences.
class HookInstaller {
public:
    enum class State {
        absent,    // no group of ours under "PermissionRequest"
        current,   // ours, with the current token and address
        outdated,  // ours, but from before the token changed, or sending to "localhost" or another port
    };

    // Writes our six matcher groups, each the last of its event's array, replacing earlier ones of ours
    // (those that still say "localhost" too).
    static Status install(unsigned short port = HookPort::current());
    // Removes our matcher groups; arrays that become empty go, and so does a `hooks` that becomes empty.
    static Status uninstall(unsigned short port = HookPort::current());
    // What the "PermissionRequest" groups say. Without a token file, ours read as outdated. Changes
    // nothing on disk.
    static State state(unsigned short port = HookPort::current());
    // Only the current installation counts, so that installing again repairs an outdated one.
    static bool isInstalled(unsigned short port = HookPort::current()) {
        return state(port) == State::current;
    }

    // The edits themselves, on the settings object (an empty one for a missing file), so that they can
    // be checked without a file. Install sends `token`; uninstall gives nothing when there is nothing
    // to write back.
    static nlohmann::json installedIn(nlohmann::json settings, const std::string& token, unsigned short port);
    static std::optional<nlohmann::json> uninstalledFrom(nlohmann::json settings, unsigned short port);
    // What the settings say, with the token on file (nothing without a token file).
    static State stateIn(const nlohmann::json& settings, const std::optional<std::string>& token,
                         unsigned short port);
};

}  // namespace kestrine
