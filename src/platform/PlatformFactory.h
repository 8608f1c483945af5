#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/store/SoundPlayer.h"
#include "core/terminal/ProcessInspector.h"
#include "core/terminal/TerminalBridge.h"
#include "core/util/Clock.h"
#include "core/util/MainQueue.h"
#include "core/terminal/Clipboard.h"
#include "core/terminal/ScriptRunner.h"
#include "core/terminal/Workspace.h"

namespace kestrine {

// The one place that decides which backend serves this machine. Everything else sees the interfaces.
class PlatformFactory {
public:
    // osascript where it exists; elsewhere a runner whose scripts all give false.
    static std::shared_ptr<ScriptRunner> makeScriptRunner();
    static std::shared_ptr<Workspace> makeWorkspace(std::shared_ptr<ScriptRunner> scripts);
    // For processes without a window system connection; the app uses the toolkit's clipboard instead.
    static std::shared_ptr<Clipboard> makeCommandLineClipboard();
    // /proc where it exists; lsof and ps elsewhere.
    static std::shared_ptr<const ProcessInspector> makeProcessInspector();
    // Who holds the other end of a hook connection, from /proc where it exists; elsewhere none: it
    // would take a program run for every connection.
    static std::function<std::optional<unsigned>(const ProcessInspector::Connection&)> makePeerUserLookup();

    // Our own sounds, from the bundled resources of the running program, played through the desktop's
    // event-sound service.
    static std::shared_ptr<SoundPlayer> makeSoundPlayer();

    // Everything the terminal bridge drives on this machine, around the caller's queue, clock and
    // clipboard; the focusing scripts run on a thread of their own.
    static TerminalBridge::Services terminalServices(MainQueue& mainQueue, const Clock& clock,
                                                     std::shared_ptr<Clipboard> clipboard);
};

}  // namespace kestrine
