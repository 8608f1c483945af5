// The Linux build's backends.
#include "core/store/SoundLibrary.h"
#include "core/terminal/ProcProcessInspector.h"
#include "core/util/BundledResources.h"
#include "platform/PlatformFactory.h"
#include "platform/linux/CanberraSoundPlayer.h"
#include "platform/linux/X11TerminalBackend.h"

namespace kestrine {

std::shared_ptr<const ProcessInspector> PlatformFactory::makeProcessInspector() {
    return std::make_shared<ProcProcessInspector>();
}

std::function<std::optional<unsigned>(const ProcessInspector::Connection&)>
PlatformFactory::makePeerUserLookup() {
    return ProcProcessInspector::userAtOtherEnd;
}

std::shared_ptr<SoundPlayer> PlatformFactory::makeSoundPlayer() {
    // A missing folder only means no sounds.
    return std::make_shared<CanberraSoundPlayer>(
        SoundLibrary(BundledResources::forRunningProgram().soundsFolder()));
}

std::vector<std::shared_ptr<TerminalBackend>> PlatformFactory::systemTerminals(
    MainQueue&, const std::shared_ptr<const ProcessInspector>& processes) {
    // Any other terminal on X11, typed into as key presses.
    return {std::make_shared<X11TerminalBackend>(processes)};
}

}  // namespace kestrine
