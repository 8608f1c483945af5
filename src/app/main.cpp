#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/KestrineApp.h"
#include "app/cli/CommandLine.h"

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

    QApplication application(argc, argv);
    QApplication::setApplicationName("Kestrine");
    QApplication::setQuitOnLastWindowClosed(false);  // a tray app has no main window to close
    kestrine::KestrineApp kestrine;
    return QApplication::exec();
}
