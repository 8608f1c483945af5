#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/KestrineApp.h"
#include "app/cli/CommandLine.h"
#include "app/cli/RunningApp.h"
#include "core/prefs/HookPort.h"
#include "core/update/UpdateStartMark.h"
#include "core/util/DescriptorLimit.h"
#include "core/util/Log.h"
#include "core/util/ProcListenerTable.h"
#include "core/util/SocketActivation.h"
#include "net/CurlHttpClient.h"

namespace {

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

// A copy started by hand while this user's Kestrine runs (from the applications menu, beside the one
// the service manager started) would show a second, dead tray icon and take the shortcut from the
// live one. It asks the running copy to open its panel instead, and exits: the exit code, or nothing
// when no Kestrine of this user runs.
std::optional<int> handOverToRunningCopy() {
    kestrine::CurlHttpClient http;
    const kestrine::ProcListenerTable listeners;
    const unsigned short port = kestrine::HookPort::current();
    const kestrine::RunningApp app(http, listeners, port);
    const kestrine::RunningApp::Answer answer = app.post("/panel/show");
    if (answer.holder.kind != kestrine::PortHolder::Kind::ourUser)
        return std::nullopt;
    const std::string running = "Kestrine is already running on port " + std::to_string(port);
    if (answer.response && answer.response->connected && answer.response->status == 200) {
        kestrine::Log::line(running + ": its panel is open; this copy exits");
        return 0;
    }
    // An older copy, without the request to open its panel, is a copy all the same.
    const auto health = http.get("http://" + app.address() + "/health", std::chrono::seconds(5));
    if (health.connected && health.status == 200) {
        kestrine::Log::line(running + "; this copy exits");
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (const auto exitCode = kestrine::CommandLine::run(args, std::cout, std::cerr))
        return *exitCode;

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
    // Before any tray icon or key grab. The service manager starts one copy only.
    if (handedOver.sockets.empty()) {
        if (const auto exitCode = handOverToRunningCopy())
            return *exitCode;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName("Kestrine");
    QApplication::setQuitOnLastWindowClosed(false);  // a tray app has no main window to close
    std::vector<int> listeningSockets;
    for (const auto& socket : handedOver.sockets)
        listeningSockets.push_back(socket.fd);
    kestrine::KestrineApp kestrine(std::move(listeningSockets));
    if (updateDidNotStart)
        kestrine.updateDidNotStart(*updateDidNotStart);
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
