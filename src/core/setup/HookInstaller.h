#pragma once

#include "core/util/Status.h"

namespace kestrine {

// Registers Kestrine as HTTP hooks in Claude Code's user settings (~/.claude/settings.json), removes
// that registration, and tells whether it is present. Our entries are recognised by "19485" in a
// handler's URL, never by position; every other entry and member of the file survives both ways.
// Each of our handlers sends the per-user token, so that the hook server can tell it from other senders.
class HookInstaller {
public:
    // Writes our six matcher groups, each the last of its event's array, replacing earlier ones of ours.
    static Status install();
    // Removes our matcher groups; arrays that become empty go, and so does a `hooks` that becomes empty.
    static Status uninstall();
    // True when a group of ours under "PermissionRequest" carries the current token. An installation
    // from before the token changed, or without a token file, reads as not installed, so that
    // installing again repairs it. Changes nothing on disk.
    static bool isInstalled();
};

}  // namespace kestrine
