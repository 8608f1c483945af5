/*
 * Turns questions about applications into one-line AppleScripts for the shared runner, and starts
 * applications by path through a child process.
 */
#include "platform/macos/OsascriptWorkspace.h"

#include "core/util/ProcessRunner.h"
#include "platform/macos/TerminalScripts.h"

namespace kestrine {
namespace {

std::string application(const std::string& bundleIdentifier) {
    return "application id \"" + TerminalScripts::appleScriptEscaped(bundleIdentifier) + "\"";
}

}  // namespace

OsascriptWorkspace::OsascriptWorkspace(std::shared_ptr<ScriptRunner> scripts)
    : scripts_(std::move(scripts)) {}

bool OsascriptWorkspace::isRunning(const std::string& bundleIdentifier) const {
    // Asking "is running" does not launch the application. A script that fails also reads as false
    // here, because only value is looked at.
    return scripts_->run("return " + application(bundleIdentifier) + " is running\n").value;
}

bool OsascriptWorkspace::activate(const std::string& bundleIdentifier) {
    // Checked first because telling a stopped application to activate would launch it.
    if (!isRunning(bundleIdentifier))
        return false;
    return scripts_->run("tell " + application(bundleIdentifier) + " to activate\nreturn true\n").value;
}

bool OsascriptWorkspace::openApplication(const std::string& path) {
    return ProcessRunner::run({"/usr/bin/open", path}).succeeded();
}

}  // namespace kestrine
