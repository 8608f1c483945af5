#pragma once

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
};

}  // namespace kestrine
