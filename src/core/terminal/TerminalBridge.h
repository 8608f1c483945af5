#pragma once

#include <chrono>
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

namespace kestrine {

// Types answers into the terminal where the agent runs and brings that terminal to the front, through
// the first of its terminals that finds the agent: terminals reached exactly (tmux) come first, the
// system's own last. Every step goes to the log file. Made once at start-up with what it drives; its
// operations are called on the main thread.
class TerminalBridge final : public AgentTerminal {
public:
    using Task = std::function<void()>;

    static constexpr std::chrono::milliseconds keyGap{250};

    struct Services {
        MainQueue* mainQueue = nullptr;  // the delayed steps (second text, next key) run here
        const Clock* clock = nullptr;    // time stamps of the log lines
        std::shared_ptr<const ProcessInspector> processes;
        std::vector<std::shared_ptr<TerminalBackend>> terminals;  // tried in this order
        std::filesystem::path logFile;
        // Runs the focusing off the main thread.
        std::function<void(Task)> runInBackground;
    };

    explicit TerminalBridge(Services services);

    bool sendText(const std::string& text, const TerminalTarget& target) override;
    void sendTextTwoStep(const std::string& first, const std::string& second, const TerminalTarget& target,
                         std::function<void(bool)> done = {}) override;
    // The keys go one at a time, `keyGap` apart: keys that reach Claude Code together are read as typed
    // text, not as presses. A key outside the vocabulary refuses the whole sequence. Where no terminal
    // presses keys, a sequence of digits (with or without a final Enter) is typed as the digit text and
    // submitted by a terminal that types text only, and any other sequence is not sent.
    bool sendKeys(const std::vector<std::string>& keys, const TerminalTarget& target) override;
    void sendSteps(std::vector<TerminalStep> steps, const TerminalTarget& target,
                   std::function<void(bool)> done = {}) override;
    // The terminals are asked in the background; when none found the agent, one is brought forward.
    void focusTerminalTab(const TerminalTarget& target, std::function<void(bool)> done = {}) override;

    // The terminal device of the first process that holds the transcript open.
    std::optional<std::string> resolveTty(const std::string& transcriptPath) const;

private:
    // The delayed steps hold the services, so that they outlive the bridge until they have run.
    using ServicesPtr = std::shared_ptr<const Services>;

    static void logToFile(const Services& services, const std::string& message);
    static std::optional<std::string> resolveTty(const Services& services, const std::string& transcriptPath);
    // What is known of where the target's agent runs: the identity its hook connection gave, else the
    // device of the process that holds its transcript open.
    static AgentIdentity locate(const Services& services, const TerminalTarget& target);
    static bool sendText(const ServicesPtr& services, const std::string& text, const TerminalTarget& target);
    // Checks the steps' keys against the vocabulary, finds the agent once for the whole sequence and
    // sends it; gives whether the first step was taken.
    static bool startSteps(const ServicesPtr& services,
                           std::shared_ptr<const std::vector<TerminalStep>> steps,
                           const TerminalTarget& target, std::function<void(bool)> done);
    // Sends step `index` and, `keyGap` later, the next; `done` hears at the end of the sequence.
    static bool stepFrom(const ServicesPtr& services, std::shared_ptr<const std::vector<TerminalStep>> steps,
                         std::size_t index, std::string cwd, AgentIdentity agent,
                         std::function<void(bool)> done);
    enum class Sent { none, one, all };
    static Sent sendStep(const ServicesPtr& services, const std::vector<TerminalStep>& steps,
                         std::size_t index, const std::string& cwd, const AgentIdentity& agent);
    // Types text that is already typeable into the first terminal that takes it; brings one forward
    // when none did.
    static bool typeText(const Services& services, const std::string& typed, const std::string& cwd,
                         const AgentIdentity& agent);
    // A sequence of keys no terminal pressed, typed as its digit text by a terminal that types text only.
    static bool typeDigits(const Services& services, const std::string& digits, const std::string& cwd,
                           const AgentIdentity& agent);
    static void bringAnyForward(const Services& services);

    ServicesPtr services_;
};

}  // namespace kestrine
