// The Mac build's backends.
#include "core/terminal/LsofProcessInspector.h"
#include "core/util/BundledResources.h"
#include "platform/PlatformFactory.h"
#include "platform/macos/AfplaySoundPlayer.h"
#include "platform/macos/AppleScriptTerminals.h"
#include "platform/macos/OsascriptScriptRunner.h"
#include "platform/macos/OsascriptWorkspace.h"
#include "platform/macos/PasteboardClipboard.h"

namespace kestrine {

// LsofProcessInspector goes out as a pointer to const, so callers can only use its const methods.
std::shared_ptr<const ProcessInspector> PlatformFactory::makeProcessInspector() {
    return std::make_shared<LsofProcessInspector>();
}

// The empty function means this platform has no peer-user lookup. Test it before calling, because
// calling an empty std::function throws std::bad_function_call.
std::function<std::optional<unsigned>(const ProcessInspector::Connection&)>
PlatformFactory::makePeerUserLookup() {
    return {};
}

std::shared_ptr<SoundPlayer> PlatformFactory::makeSoundPlayer() {
    return std::make_shared<AfplaySoundPlayer>(
        SoundLibrary(BundledResources::forRunningProgram().soundsFolder()));
}

std::vector<std::shared_ptr<TerminalBackend>> PlatformFactory::systemTerminals(
    MainQueue& mainQueue, const std::shared_ptr<const ProcessInspector>&) {
    // One script runner is shared: AppleScriptTerminals and the workspace it receives both hold
    // this pointer. The process inspector parameter is left unnamed because this backend does not
    // use it.
    auto scripts = std::make_shared<OsascriptScriptRunner>();
    return {std::make_shared<AppleScriptTerminals>(mainQueue, std::make_shared<PasteboardClipboard>(),
                                                   scripts, std::make_shared<OsascriptWorkspace>(scripts))};
}

}  // namespace kestrine
