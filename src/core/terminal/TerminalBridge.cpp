#include "core/terminal/TerminalBridge.h"

#include <mutex>

#include "core/terminal/TerminalKeys.h"
#include "core/terminal/TerminalLog.h"
#include "core/terminal/TerminalScripts.h"
#include "core/terminal/TypedText.h"

namespace kestrine {
namespace {

constexpr std::chrono::milliseconds kClipboardRestoreDelay{500};
constexpr std::chrono::milliseconds kSecondTextDelay{1500};

std::mutex& servicesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const TerminalBridge::Services>& installed() {
    static std::shared_ptr<const TerminalBridge::Services> services;
    return services;
}

}  // namespace

void TerminalBridge::install(Services services) {
    std::lock_guard lock(servicesMutex());
    installed() = std::make_shared<const Services>(std::move(services));
}

TerminalBridge::ServicesPtr TerminalBridge::current() {
    std::lock_guard lock(servicesMutex());
    return installed();
}

void TerminalBridge::logToFile(const Services& services, const std::string& message) {
    TerminalLog::append(services.logFile, message, services.clock->now());
}

std::optional<std::string> TerminalBridge::resolveTty(const std::string& transcriptPath) {
    const ServicesPtr services = current();
    return services ? resolveTty(*services, transcriptPath) : std::nullopt;
}

std::optional<std::string> TerminalBridge::resolveTty(const Services& services,
                                                      const std::string& transcriptPath) {
    if (transcriptPath.empty())
        return std::nullopt;
    logToFile(services, "resolveTty: looking up transcript " + transcriptPath);
    const std::optional<int> pid = services.processes->firstProcessHolding(transcriptPath);
    if (!pid) {
        logToFile(services, "resolveTty: no PID found for transcript");
        return std::nullopt;
    }
    logToFile(services, "resolveTty: PID=" + std::to_string(*pid));
    std::optional<std::string> tty = services.processes->terminalOf(*pid);
    if (!tty) {
        logToFile(services, "resolveTty: no tty found for PID " + std::to_string(*pid));
        return std::nullopt;
    }
    logToFile(services, "resolveTty: resolved tty=" + *tty);
    return tty;
}

AgentIdentity TerminalBridge::locate(const Services& services, const TerminalTarget& target) {
    if (target.agent) {
        logToFile(services, "agent from its hook connection: " + target.agent->describe());
        return *target.agent;
    }
    AgentIdentity agent;
    agent.tty = resolveTty(services, target.transcriptPath);
    return agent;
}

bool TerminalBridge::runAppleScript(const Services& services, const std::string& source) {
    const ScriptRunner::Result result = services.scripts->run(source);
    if (!result.error.empty()) {
        logToFile(services, "AppleScript error: " + result.error);
        return false;
    }
    return result.value;
}

bool TerminalBridge::sendiTerm2Paste(const Services& services, const std::string& cwd,
                                     const std::string& tty) {
    if (!services.workspace->isRunning(iTerm2BundleIdentifier))
        return false;
    return runAppleScript(services, TerminalScripts::iTerm2PasteScript(cwd, tty));
}

bool TerminalBridge::focusiTerm2(const Services& services, const std::string& cwd, const std::string& tty) {
    if (!services.workspace->isRunning(iTerm2BundleIdentifier))
        return false;
    return runAppleScript(services, TerminalScripts::iTerm2FocusScript(cwd, tty));
}

bool TerminalBridge::sendWarpPaste(const Services& services) {
    if (!services.workspace->isRunning(warpBundleIdentifier))
        return false;
    return runAppleScript(services, TerminalScripts::warpPasteScript());
}

void TerminalBridge::activateTerminal(const Services& services) {
    for (const char* identifier : {terminalBundleIdentifier, iTerm2BundleIdentifier, warpBundleIdentifier}) {
        if (services.workspace->isRunning(identifier)) {
            services.workspace->activate(identifier);
            return;
        }
    }
    services.workspace->openApplication(terminalApplicationPath);
}

bool TerminalBridge::sendText(const std::string& text, const TerminalTarget& target) {
    const ServicesPtr services = current();
    return services && sendText(services, text, target);
}

bool TerminalBridge::sendText(const ServicesPtr& services, const std::string& text, const TerminalTarget& target) {
    const std::string typed = TypedText::typeable(text);
    logToFile(*services, "sendText: \"" + TypedText::oneLine(typed) + "\" \u2192 cwd: " + target.cwd +
                             ", transcript: " + target.transcriptPath);
    return typeText(services, typed, target.cwd, locate(*services, target));
}

bool TerminalBridge::typeText(const ServicesPtr& services, const std::string& typed, const std::string& cwd,
                              const AgentIdentity& agent) {
    // Terminals driven directly take the text without touching the clipboard.
    for (const auto& terminal : services->terminals) {
        if (auto place = terminal->sendText(typed, cwd, agent)) {
            logToFile(*services, "sendText: typed into " + *place);
            return true;
        }
    }
    return pasteThroughScripts(services, typed, cwd, agent.tty);
}

bool TerminalBridge::pasteThroughScripts(const ServicesPtr& services, const std::string& text,
                                         const std::string& cwd, const std::optional<std::string>& tty) {
    // Without scripts nothing pastes: the user's clipboard is not replaced (and then emptied) for
    // nothing.
    if (!services->scripts->canRun()) {
        logToFile(*services, "no terminal here can paste; the clipboard is left alone");
        activateTerminal(*services);
        return false;
    }
    Clipboard& clipboard = *services->clipboard;
    const std::optional<std::string> saved = clipboard.text();
    clipboard.clear();
    clipboard.setText(text);

    const std::string device = tty.value_or(std::string());
    const bool taken = sendiTerm2Paste(*services, cwd, device) ||
                       runAppleScript(*services, TerminalScripts::terminalMatchScript(
                                                     cwd, TerminalScripts::Action::paste, device)) ||
                       sendWarpPaste(*services);

    // The services stay alive until the restore has run, even if others are installed meanwhile.
    services->mainQueue->postAfter(kClipboardRestoreDelay, [services, saved] {
        services->clipboard->clear();
        if (saved)
            services->clipboard->setText(*saved);
    });
    if (!taken)
        activateTerminal(*services);
    return taken;
}

void TerminalBridge::sendTextTwoStep(const std::string& first, const std::string& second,
                                     const TerminalTarget& target, std::function<void(bool)> done) {
    const ServicesPtr services = current();
    if (!services) {
        if (done)
            done(false);
        return;
    }
    logToFile(*services,
              "sendTextTwoStep: first=\"" + TypedText::oneLine(first) + "\", then=\"" + TypedText::oneLine(second) +
                  "\" \u2192 cwd: " + target.cwd);
    const bool firstTaken = sendText(services, first, target);
    services->mainQueue->postAfter(
        kSecondTextDelay, [services, second, target, firstTaken, done = std::move(done)] {
            const bool secondTaken = sendText(services, second, target);
            if (done)
                done(firstTaken && secondTaken);
        });
}

bool TerminalBridge::sendKeys(const std::vector<std::string>& keys, const TerminalTarget& target) {
    const ServicesPtr services = current();
    if (!services)
        return false;
    std::vector<TerminalStep> steps;
    for (const std::string& key : keys)
        steps.push_back(TerminalStep::key(key));
    return startSteps(services, std::make_shared<const std::vector<TerminalStep>>(std::move(steps)), target, {});
}

void TerminalBridge::sendSteps(std::vector<TerminalStep> steps, const TerminalTarget& target,
                               std::function<void(bool)> done) {
    const ServicesPtr services = current();
    if (!services) {
        if (done)
            done(false);
        return;
    }
    startSteps(services, std::make_shared<const std::vector<TerminalStep>>(std::move(steps)), target, std::move(done));
}

bool TerminalBridge::startSteps(const ServicesPtr& services, std::shared_ptr<const std::vector<TerminalStep>> steps,
                                const TerminalTarget& target, std::function<void(bool)> done) {
    logToFile(*services, "sendKeys: " + TerminalStep::describe(*steps) + " \u2192 cwd: " + target.cwd +
                             ", transcript: " + target.transcriptPath);
    auto refuse = [&](const std::string& reason) {
        logToFile(*services, "sendKeys: refused: " + reason);
        if (done)
            done(false);
        return false;
    };
    if (steps->empty())
        return refuse("no keys");
    for (const TerminalStep& step : *steps) {
        if (step.kind == TerminalStep::Kind::key && !TerminalKeys::isKnown(step.value))
            return refuse("unknown key \"" + TerminalKeys::describe({step.value}) + "\"");
    }
    return stepFrom(services, std::move(steps), 0, target.cwd, locate(*services, target), std::move(done));
}

bool TerminalBridge::stepFrom(const ServicesPtr& services, std::shared_ptr<const std::vector<TerminalStep>> steps,
                              std::size_t index, std::string cwd, AgentIdentity agent, std::function<void(bool)> done) {
    const Sent sent = sendStep(services, *steps, index, cwd, agent);
    if (sent == Sent::one && index + 1 < steps->size()) {
        services->mainQueue->postAfter(keyGap, [services, steps, index, cwd = std::move(cwd), agent = std::move(agent),
                                                done = std::move(done)]() mutable {
            stepFrom(services, steps, index + 1, std::move(cwd), std::move(agent), std::move(done));
        });
    } else {
        if (sent == Sent::none && index > 0)
            logToFile(*services, "sendKeys: stopped before " + TerminalStep::describe({(*steps)[index]}));
        if (done)
            done(sent != Sent::none);
    }
    return sent != Sent::none;
}

TerminalBridge::Sent TerminalBridge::sendStep(const ServicesPtr& services, const std::vector<TerminalStep>& steps,
                                              std::size_t index, const std::string& cwd, const AgentIdentity& agent) {
    const TerminalStep& step = steps[index];
    if (step.kind == TerminalStep::Kind::text)
        return typeText(services, TypedText::typeable(step.value), cwd, agent) ? Sent::one : Sent::none;
    if (step.kind == TerminalStep::Kind::paste) {
        // Only a terminal driven directly can paste without submitting.
        const std::string typed = TypedText::typeable(step.value);
        for (const auto& terminal : services->terminals) {
            if (auto place = terminal->paste(typed, cwd, agent)) {
                logToFile(*services, "sendKeys: pasted \"" + TypedText::oneLine(typed) + "\" into " + *place);
                return Sent::one;
            }
        }
        return Sent::none;
    }
    for (const auto& terminal : services->terminals) {
        if (auto place = terminal->sendKeys({step.value}, cwd, agent)) {
            logToFile(*services, "sendKeys: pressed " + step.value + " in " + *place);
            return Sent::one;
        }
    }
    // Where only text can be typed, a sequence that is all keys may still go as its digits, at once.
    std::vector<std::string> keys;
    for (const TerminalStep& each : steps) {
        if (each.kind == TerminalStep::Kind::key)
            keys.push_back(each.value);
    }
    const std::optional<std::string> digits =
        index == 0 && keys.size() == steps.size() ? TerminalKeys::asDigitText(keys) : std::nullopt;
    if (!digits) {
        logToFile(*services, "sendKeys: no terminal takes these keys");
        activateTerminal(*services);
        return Sent::none;
    }
    logToFile(*services, "sendKeys: typing \"" + *digits + "\" as text");
    return pasteThroughScripts(services, *digits, cwd, agent.tty) ? Sent::all : Sent::none;
}

void TerminalBridge::focusTerminalTab(const TerminalTarget& target, std::function<void(bool)> done) {
    const ServicesPtr services = current();
    if (!services) {
        if (done)
            done(false);
        return;
    }
    const AgentIdentity agent = locate(*services, target);
    services->runInBackground([services, cwd = target.cwd, agent, done = std::move(done)] {
        bool found = false;
        for (const auto& terminal : services->terminals) {
            if (auto place = terminal->focus(cwd, agent)) {
                logToFile(*services, "focusTerminalTab: focused " + *place);
                found = true;
                break;
            }
        }
        const std::string device = agent.tty.value_or(std::string());
        found = found || focusiTerm2(*services, cwd, device) ||
                runAppleScript(*services, TerminalScripts::terminalMatchScript(
                                              cwd, TerminalScripts::Action::focus, device));
        services->mainQueue->post([services, found, done] {
            if (!found)
                activateTerminal(*services);
            if (done)
                done(found);
        });
    });
}

}  // namespace kestrine
