#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/KestrineApp.h"
#include "app/cli/CommandLine.h"
#include "core/update/UpdateStartMark.h"
#include "core/util/DescriptorLimit.h"
#include "core/util/Log.h"
#include "core/util/SocketActivation.h"

namespace {

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (const auto exitCode = kestrine::CommandLine::run(args, std::cout, std::cerr)) return *exitCode;

    if (!hasDisplay()) {
        std::cerr << "kestrine: no display found. Set DISPLAY to run the tray app, or start it with "
                     "QT_QPA_PLATFORM=offscreen to run the hook server alone.\n";
        return 1;
    }

    // Raised before any thread starts, so that all of them see it: every hook connection takes a descriptor.
    if (const kestrine::Status raised = kestrine::DescriptorLimit::raiseSoftToHard(); !raised)
        kestrine::Log::line(raised.message());

    // Taken before any thread starts: they change the environment.
    const kestrine::SocketActivation::Result handedOver = kestrine::SocketActivation::take();
    const auto updateStartMark = kestrine::UpdateStartMark::take();
    const auto updateDidNotStart = kestrine::UpdateStartMark::takeFailedRelease();
    if (!handedOver.problem.empty())
        kestrine::Log::line("[HookServer] Socket activation: " + handedOver.problem);

    QApplication application(argc, argv);
    QApplication::setApplicationName("Kestrine");
    QApplication::setQuitOnLastWindowClosed(false);  // a tray app has no main window to close
    std::vector<int> listeningSockets;
    for (const auto& socket : handedOver.sockets) listeningSockets.push_back(socket.fd);
    kestrine::KestrineApp kestrine(std::move(listeningSockets));
    if (updateDidNotStart) kestrine.updateDidNotStart(*updateDidNotStart);
    // A version an update just installed has started once it gets this far: the shell that started it
    // then deletes the previous version instead of putting it back.
    if (updateStartMark) {
        QTimer::singleShot(0, [mark = *updateStartMark] {
            if (const kestrine::Status made = kestrine::UpdateStartMark::make(mark); !made)
                kestrine::Log::line("[UpdateChecker] " + made.message());
        });
    }
    return QApplication::exec();
}
