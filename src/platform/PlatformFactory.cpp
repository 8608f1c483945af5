/*
 * Gathers what a terminal bridge needs into one Services value and hands it over whole. The
 * process inspector and the system's own terminals come from functions that each platform defines
 * for itself; the list and its order are fixed here.
 */
#include "platform/PlatformFactory.h"

#include "core/terminal/KittyBackend.h"
#include "core/terminal/TerminalLog.h"
#include "core/terminal/TmuxBackend.h"
#include "core/terminal/WezTermBackend.h"

namespace kestrine {

std::shared_ptr<TerminalBridge> PlatformFactory::makeTerminalBridge(MainQueue& mainQueue,
                                                                    const Clock& clock) {
    TerminalBridge::Services services;
    services.mainQueue = &mainQueue;
    services.clock = &clock;
    // Made before the terminals, because the backends below and the bridge share this one
    // inspector.
    services.processes = makeProcessInspector();
    // tmux first: an agent in tmux inside another terminal is reached exactly only through tmux.
    services.terminals.push_back(
        std::make_shared<TmuxBackend>(TmuxBackend::defaultSocketFolders(), services.processes));
    services.terminals.push_back(std::make_shared<WezTermBackend>(services.processes));
    services.terminals.push_back(std::make_shared<KittyBackend>(services.processes));
    // The returned vector lives until the loop ends, so its pointers can be moved out. They go to
    // the end of the list, behind the three above.
    for (auto& terminal : systemTerminals(mainQueue, services.processes))
        services.terminals.push_back(std::move(terminal));
    services.logFile = TerminalLog::defaultPath;
    return std::make_shared<TerminalBridge>(std::move(services));
}

}  // namespace kestrine
