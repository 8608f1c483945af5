#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/store/SoundPlayer.h"
#include "core/terminal/ProcessInspector.h"
#include "core/terminal/TerminalBackend.h"
#include "core/terminal/TerminalBridge.h"
#include "core/util/Clock.h"
#include "core/util/MainQueue.h"

namespace kestrine {

// The one place that decides which backend serves this machine. Everything else sees the interfaces.
// Each build holds one system's backends: the parts that differ are in the platform folder the build
// picks (linux/ or macos/), the rest here.
class PlatformFactory {
public:
    // /proc on Linux; lsof and ps on the Mac.
    static std::shared_ptr<const ProcessInspector> makeProcessInspector();
    // Who holds the other end of a hook connection, from /proc on Linux; on the Mac none: it would take
    // a program run for every connection.
    static std::function<std::optional<unsigned>(const ProcessInspector::Connection&)> makePeerUserLookup();

    // Our own sounds, from the bundled resources of the running program, played through the system's
    // sound service.
    static std::shared_ptr<SoundPlayer> makeSoundPlayer();

    // The terminal bridge with every terminal it drives on this machine, around the caller's queue and
    // clock (both outlive it); the focusing runs on a thread of its own.
    static std::shared_ptr<TerminalBridge> makeTerminalBridge(MainQueue& mainQueue, const Clock& clock);

private:
    // This system's own terminals, tried after the ones that run anywhere (tmux, WezTerm, kitty).
    static std::vector<std::shared_ptr<TerminalBackend>> systemTerminals(
        MainQueue& mainQueue, const std::shared_ptr<const ProcessInspector>& processes);
};

}  // namespace kestrine
