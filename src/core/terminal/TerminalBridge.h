#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/terminal/AgentTerminal.h"
#include "core/terminal/ProcessInspector.h"
#include "core/terminal/TerminalBackend.h"
#include "core/util/Clock.h"
#include "core/util/MainQueue.h"
#include "core/util/SessionLanes.h"

namespace kestrine {

// Types answers into the terminal where the agent runs and brings that terminal to the front, through
// the first of its terminals that finds the agent: terminals reached exactly (tmux) come first, the
// system's own last. Every step goes to the log file. Made once at start-up with what it drives; its
// operations are called on the main thread and run in the target's lane on the bridge's own threads,
// since a terminal's program may take seconds to answer or never answer at all.
class TerminalBridge final : public AgentTerminal {
public:
    static constexpr std::chrono::milliseconds keyGap{250};
    // How many sessions' terminals are worked on at once: a terminal that hangs holds one thread.
    static constexpr std::size_t workerThreads = 4;

    struct Services {
        MainQueue* mainQueue = nullptr;  // the outcomes are posted here; the delays are its timers
        const Clock* clock = nullptr;    // time stamps of the log lines
        std::shared_ptr<const ProcessInspector> processes;
        std::vector<std::shared_ptr<TerminalBackend>> terminals;  // tried in this order
        std::filesystem::path logFile;
    };

    explicit TerminalBridge(Services services);

    void sendText(const std::string& text, const TerminalTarget& target, Done done = {}) override;
    void sendTextTwoStep(const std::string& first, const std::string& second, const TerminalTarget& target,
                         Done done = {}) override;
    // The keys go one at a time, `keyGap` apart: keys that reach Claude Code together are read as typed
    // text, not as presses. A key outside the vocabulary refuses the whole sequence. Where no terminal
    // presses keys, a sequence of digits (with or without a final Enter) is typed as the digit text and
    // submitted by a terminal that types text only, and any other sequence is not sent.
    void sendKeys(const std::vector<std::string>& keys, const TerminalTarget& target,
                  Done done = {}) override;
    void sendSteps(std::vector<TerminalStep> steps, const TerminalTarget& target, Done done = {}) override;
    // When no terminal found the agent, one is brought forward.
    void focusTerminalTab(const TerminalTarget& target, Done done = {}) override;

private:
    // The work in a lane holds the services, which the bridge shares with it.
    using ServicesPtr = std::shared_ptr<const Services>;

    // Runs `work` in the target's lane and posts what it gives to `done`; work abandoned because the
    // bridge is going gives nothing.
    void inLane(const TerminalTarget& target, std::function<std::optional<bool>()> work, Done done);

    static void logToFile(const Services& services, const std::string& message);
    static std::optional<std::string> resolveTty(const Services& services, const std::string& transcriptPath);
    // What is known of where the target's agent runs: the identity its hook connection gave, else the
    // device of the process that holds its transcript open.
    static AgentIdentity locate(const Services& services, const TerminalTarget& target);
    static bool sendText(const Services& services, const std::string& text, const TerminalTarget& target);
    // Checks the steps' keys against the vocabulary, finds the agent once for the whole sequence and
    // sends it, `keyGap` between steps; gives whether all were taken.
    static std::optional<bool> sendSteps(const Services& services, SessionLanes& lanes,
                                         const std::vector<TerminalStep>& steps,
                                         const TerminalTarget& target);
    enum class Sent { none, one, all };
    static Sent sendStep(const Services& services, const std::vector<TerminalStep>& steps, std::size_t index,
                         const std::string& cwd, const AgentIdentity& agent);
    // Types text that is already typeable into the first terminal that takes it; brings one forward
    // when none did.
    static bool typeText(const Services& services, const std::string& typed, const std::string& cwd,
                         const AgentIdentity& agent);
    // A sequence of keys no terminal pressed, typed as its digit text by a terminal that types text only.
    static bool typeDigits(const Services& services, const std::string& digits, const std::string& cwd,
                           const AgentIdentity& agent);
    static void bringAnyForward(const Services& services);

    ServicesPtr services_;
    // Last, so that it goes first: its threads are joined while the services are still there.
    std::unique_ptr<SessionLanes> lanes_;
};

}  // namespace kestrine
