/*
 * Each public operation wraps its work in a closure that runs in the target's lane, so the main
 * thread never waits for a terminal. There the agent is located, then the terminals are offered
 * the work in their order until one returns a description of the place it used. The result is
 * posted back to the main queue. Work that pauses between steps gives up without a result when its
 * wait is cut short, and then the caller hears nothing.
 */
#include "core/terminal/TerminalBridge.h"

#include "core/terminal/TerminalKeys.h"
#include "core/terminal/TerminalLog.h"
#include "core/terminal/TypedText.h"

namespace kestrine {
namespace {

// Pause between the two texts of sendTextTwoStep, counted from the moment the attempt at the first
// one has returned.
constexpr std::chrono::milliseconds kSecondTextDelay{1500};

}  // namespace

// The services become const and shared here: each closure copies the pointer, so lanes read the
// same services at once and none may change them.
TerminalBridge::TerminalBridge(Services services)
    : services_(std::make_shared<const Services>(std::move(services))),
      lanes_(std::make_unique<SessionLanes>(workerThreads,
                                            "[TerminalBridge] Error in the work of a terminal")) {}

// An outcome of false is still an outcome and reaches `done`; only an empty optional is dropped.
// `done` itself runs on the main queue, not on the lane's thread.
void TerminalBridge::inLane(const TerminalTarget& target, std::function<std::optional<bool>()> work,
                            Done done) {
    lanes_->run(target.lane(), [services = services_, work = std::move(work), done = std::move(done)] {
        const std::optional<bool> taken = work();
        // `done` may be empty, as it is by default, and calling an empty std::function throws.
        if (taken && done)
            services->mainQueue->post([done, ok = *taken] { done(ok); });
    });
}

void TerminalBridge::logToFile(const Services& services, const std::string& message) {
    TerminalLog::append(services.logFile, message, services.clock->now());
}

// Goes from the transcript to the process that holds it open, then to that process's terminal
// device. Each failed lookup is logged with the step it stopped at; an empty path gives nothing
// and leaves no line.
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

// An identity from the hook connection wins and skips the process lookup altogether. Otherwise
// only the device is filled in, and even that may be missing: the terminals are still asked, with
// the working folder as the other clue.
AgentIdentity TerminalBridge::locate(const Services& services, const TerminalTarget& target) {
    if (target.agent) {
        logToFile(services, "agent from its hook connection: " + target.agent->describe());
        return *target.agent;
    }
    AgentIdentity agent;
    agent.tty = resolveTty(services, target.transcriptPath);
    return agent;
}

// Stops at the first terminal that reports success, so that several windows do not jump forward
// for one failure.
void TerminalBridge::bringAnyForward(const Services& services) {
    for (const auto& terminal : services.terminals) {
        if (terminal->bringAnyForward())
            return;
    }
}

void TerminalBridge::sendText(const std::string& text, const TerminalTarget& target, Done done) {
    inLane(
        target, [services = services_, text, target] { return sendText(*services, text, target); },
        std::move(done));
}

// The text is made typeable before it is logged, so the log shows what the terminals are given.
// The agent is located on each call.
bool TerminalBridge::sendText(const Services& services, const std::string& text,
                              const TerminalTarget& target) {
    const std::string typed = TypedText::typeable(text);
    logToFile(services, "sendText: \"" + TypedText::oneLine(typed) + "\" \u2192 cwd: " + target.cwd +
                            ", transcript: " + target.transcriptPath);
    return typeText(services, typed, target.cwd, locate(services, target));
}

// Returning at the first taker matters: asking the next terminal as well could submit the same
// text twice.
bool TerminalBridge::typeText(const Services& services, const std::string& typed, const std::string& cwd,
                              const AgentIdentity& agent) {
    for (const auto& terminal : services.terminals) {
        if (auto place = terminal->sendText(typed, cwd, agent)) {
            logToFile(services, "sendText: typed into " + *place);
            return true;
        }
    }
    logToFile(services, "sendText: no terminal took the text");
    bringAnyForward(services);
    return false;
}

bool TerminalBridge::typeDigits(const Services& services, const std::string& digits, const std::string& cwd,
                                const AgentIdentity& agent) {
    for (const auto& terminal : services.terminals) {
        // Terminals that press keys have already been offered the first key by sendStep and
        // declined it, so only the text-only ones are left to try.
        if (terminal->pressesKeys())
            continue;
        if (auto place = terminal->sendText(digits, cwd, agent)) {
            logToFile(services, "sendKeys: typed \"" + digits + "\" into " + *place);
            return true;
        }
    }
    logToFile(services, "sendKeys: no terminal takes these keys");
    bringAnyForward(services);
    return false;
}

void TerminalBridge::sendTextTwoStep(const std::string& first, const std::string& second,
                                     const TerminalTarget& target, Done done) {
    // The closure keeps a plain pointer to the lanes, which holds because their threads are joined
    // before the lanes are gone.
    inLane(
        target,
        [services = services_, lanes = lanes_.get(), first, second, target]() -> std::optional<bool> {
            logToFile(*services, "sendTextTwoStep: first=\"" + TypedText::oneLine(first) + "\", then=\"" +
                                     TypedText::oneLine(second) + "\" \u2192 cwd: " + target.cwd);
            const bool firstTaken = sendText(*services, first, target);
            if (!lanes->waitFor(*services->mainQueue, kSecondTextDelay))
                return std::nullopt;
            // Sent even when the first text was not taken, and with a fresh search for the agent.
            // The outcome is true only when both texts were taken.
            const bool secondTaken = sendText(*services, second, target);
            return firstTaken && secondTaken;
        },
        std::move(done));
}

// Keys become steps of the key kind, so plain key sequences and mixed ones share the same checks,
// pauses and fallback.
void TerminalBridge::sendKeys(const std::vector<std::string>& keys, const TerminalTarget& target, Done done) {
    std::vector<TerminalStep> steps;
    for (const std::string& key : keys)
        steps.push_back(TerminalStep::key(key));
    sendSteps(std::move(steps), target, std::move(done));
}

void TerminalBridge::sendSteps(std::vector<TerminalStep> steps, const TerminalTarget& target, Done done) {
    inLane(
        target,
        [services = services_, lanes = lanes_.get(), steps = std::move(steps), target] {
            return sendSteps(*services, *lanes, steps, target);
        },
        std::move(done));
}

std::optional<bool> TerminalBridge::sendSteps(const Services& services, SessionLanes& lanes,
                                              const std::vector<TerminalStep>& steps,
                                              const TerminalTarget& target) {
    logToFile(services, "sendKeys: " + TerminalStep::describe(steps) + " \u2192 cwd: " + target.cwd +
                            ", transcript: " + target.transcriptPath);
    auto refuse = [&](const std::string& reason) {
        logToFile(services, "sendKeys: refused: " + reason);
        return false;
    };
    if (steps.empty())
        return refuse("no keys");
    // All keys are checked before the first step goes out, so a bad name at the end cannot leave
    // half a sequence in the terminal. Text and paste steps have no vocabulary to check.
    for (const TerminalStep& step : steps) {
        if (step.kind == TerminalStep::Kind::key && !TerminalKeys::isKnown(step.value))
            return refuse("unknown key \"" + TerminalKeys::describe({step.value}) + "\"");
    }
    const AgentIdentity agent = locate(services, target);
    for (std::size_t index = 0; index < steps.size(); ++index) {
        // The gap comes before every step but the first: three steps wait twice, 500 ms in all.
        if (index > 0 && !lanes.waitFor(*services.mainQueue, keyGap))
            return std::nullopt;
        const Sent sent = sendStep(services, steps, index, target.cwd, agent);
        // Steps already sent are not taken back. The log line names the step that failed only when
        // others went before it.
        if (sent == Sent::none) {
            if (index > 0)
                logToFile(services, "sendKeys: stopped before " + TerminalStep::describe({steps[index]}));
            return false;
        }
        // The digit text covered the whole sequence; going on would enter the remaining keys a
        // second time.
        if (sent == Sent::all)
            break;
    }
    return true;
}

// Offers one step to the terminals. It gets the whole sequence as well as the index, because the
// digit fallback for the first key has to see all the keys that follow.
TerminalBridge::Sent TerminalBridge::sendStep(const Services& services,
                                              const std::vector<TerminalStep>& steps, std::size_t index,
                                              const std::string& cwd, const AgentIdentity& agent) {
    const TerminalStep& step = steps[index];
    if (step.kind == TerminalStep::Kind::text)
        return typeText(services, TypedText::typeable(step.value), cwd, agent) ? Sent::one : Sent::none;
    if (step.kind == TerminalStep::Kind::paste) {
        // Only a terminal driven directly can paste without submitting.
        const std::string typed = TypedText::typeable(step.value);
        for (const auto& terminal : services.terminals) {
            if (auto place = terminal->paste(typed, cwd, agent)) {
                logToFile(services, "sendKeys: pasted \"" + TypedText::oneLine(typed) + "\" into " + *place);
                return Sent::one;
            }
        }
        return Sent::none;
    }
    for (const auto& terminal : services.terminals) {
        if (auto place = terminal->sendKeys({step.value}, cwd, agent)) {
            logToFile(services, "sendKeys: pressed " + step.value + " in " + *place);
            return Sent::one;
        }
    }
    // Where only text can be typed, a sequence that is all keys may still go as its digits, at once.
    std::vector<std::string> keys;
    for (const TerminalStep& each : steps) {
        if (each.kind == TerminalStep::Kind::key)
            keys.push_back(each.value);
    }
    // Allowed only at the first step, since later on some keys have already been pressed and would
    // be repeated. Equal sizes mean there is no text or paste step among them. Keys 1, 2, Enter
    // become "12", and sendText's own submitting stands in for the Enter; 1, Down gives nothing.
    const std::optional<std::string> digits =
        index == 0 && keys.size() == steps.size() ? TerminalKeys::asDigitText(keys) : std::nullopt;
    if (!digits) {
        logToFile(services, "sendKeys: no terminal takes these keys");
        bringAnyForward(services);
        return Sent::none;
    }
    return typeDigits(services, *digits, cwd, agent) ? Sent::all : Sent::none;
}

// The outcome is true only when the agent's own pane was focused. Some other window brought
// forward still counts as false.
void TerminalBridge::focusTerminalTab(const TerminalTarget& target, Done done) {
    inLane(
        target,
        [services = services_, target] {
            const AgentIdentity agent = locate(*services, target);
            for (const auto& terminal : services->terminals) {
                if (auto place = terminal->focus(target.cwd, agent)) {
                    logToFile(*services, "focusTerminalTab: focused " + *place);
                    return true;
                }
            }
            bringAnyForward(*services);
            return false;
        },
        std::move(done));
}

}  // namespace kestrine
