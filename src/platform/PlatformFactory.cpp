#include "platform/PlatformFactory.h"

#include <unistd.h>

#include <thread>

#include "core/store/SoundLibrary.h"
#include "core/terminal/LsofProcessInspector.h"
#include "core/terminal/ProcProcessInspector.h"
#include "core/terminal/TerminalLog.h"
#include "core/terminal/KittyBackend.h"
#include "core/terminal/TmuxBackend.h"
#include "core/terminal/WezTermBackend.h"
#include "core/util/BundledResources.h"
#include "platform/linux/X11TerminalBackend.h"
#include "platform/linux/CanberraSoundPlayer.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/NoClipboard.h"
#include "platform/linux/NoScriptRunner.h"
#include "platform/macos/OsascriptScriptRunner.h"
#include "platform/macos/OsascriptWorkspace.h"
#include "platform/macos/PasteboardClipboard.h"

namespace kestrine {
namespace {

bool executable(const char* path) {
    return ::access(path, X_OK) == 0;
}

bool hasAppleScript() {
    return executable(OsascriptScriptRunner::defaultProgram);
}

}  // namespace

std::shared_ptr<ScriptRunner> PlatformFactory::makeScriptRunner() {
    if (hasAppleScript())
        return std::make_shared<OsascriptScriptRunner>();
    return std::make_shared<NoScriptRunner>();
}

std::shared_ptr<Workspace> PlatformFactory::makeWorkspace(std::shared_ptr<ScriptRunner> scripts) {
    if (hasAppleScript())
        return std::make_shared<OsascriptWorkspace>(std::move(scripts));
    return std::make_shared<LinuxWorkspace>();
}

std::shared_ptr<Clipboard> PlatformFactory::makeCommandLineClipboard() {
    if (executable("/usr/bin/pbcopy") && executable("/usr/bin/pbpaste"))
        return std::make_shared<PasteboardClipboard>();
    return std::make_shared<NoClipboard>();
}

std::shared_ptr<const ProcessInspector> PlatformFactory::makeProcessInspector() {
    if (::access("/proc/self/fd", R_OK) == 0)
        return std::make_shared<ProcProcessInspector>();
    return std::make_shared<LsofProcessInspector>();
}

std::function<std::optional<unsigned>(const ProcessInspector::Connection&)>
PlatformFactory::makePeerUserLookup() {
    if (::access("/proc/net/tcp", R_OK) == 0)
        return ProcProcessInspector::userAtOtherEnd;
    return {};
}

std::shared_ptr<SoundPlayer> PlatformFactory::makeSoundPlayer() {
    // A missing folder only means no sounds.
    return std::make_shared<CanberraSoundPlayer>(
        SoundLibrary(BundledResources::forRunningProgram().soundsFolder()));
}

TerminalBridge::Services PlatformFactory::terminalServices(MainQueue& mainQueue, const Clock& clock,
                                                           std::shared_ptr<Clipboard> clipboard) {
    TerminalBridge::Services services;
    services.mainQueue = &mainQueue;
    services.clock = &clock;
    services.clipboard = std::move(clipboard);
    services.scripts = makeScriptRunner();
    services.workspace = makeWorkspace(services.scripts);
    services.processes = makeProcessInspector();
    // tmux first: an agent in tmux inside another terminal is reached exactly only through tmux.
    services.terminals.push_back(
        std::make_shared<TmuxBackend>(TmuxBackend::defaultSocketFolders(), services.processes));
    services.terminals.push_back(std::make_shared<WezTermBackend>(services.processes));
    services.terminals.push_back(std::make_shared<KittyBackend>(services.processes));
    // Last: any other terminal on X11, typed into as key presses.
    services.terminals.push_back(std::make_shared<X11TerminalBackend>(services.processes));
    services.logFile = TerminalLog::defaultPath;
    services.runInBackground = [](TerminalBridge::Task task) { std::thread(std::move(task)).detach(); };
    return services;
}

}  // namespace kestrine
