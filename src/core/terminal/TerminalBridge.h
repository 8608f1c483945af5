#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/terminal/ProcessInspector.h"
#include "core/terminal/TerminalBackend.h"
#include "core/terminal/TerminalStep.h"
#include "core/terminal/TerminalTarget.h"
#include "core/util/Clock.h"
#include "core/util/MainQueue.h"
#include "core/terminal/Clipboard.h"
#include "core/terminal/ScriptRunner.h"
#include "core/terminal/Workspace.h"

namespace kestrine {

// Types answers into the terminal where the agent runs and brings that terminal to the front.
// Terminals it can drive directly (tmux) come first; then Terminal, iTerm2 and Warp through AppleScript,
// with the text on the clipboard for the length of the paste. Every step goes to the log file.
// All operations are static and called on the main thread; what they drive is installed once at
// start-up.
class TerminalBridge {
public:
    static constexpr const char* terminalBundleIdentifier = "com.apple.Terminal";
    static constexpr const char* iTerm2BundleIdentifier = "com.googlecode.iterm2";
    static constexpr const char* warpBundleIdentifier = "dev.warp.Warp-Stable";
    static constexpr const char* terminalApplicationPath = "/System/Applications/Utilities/Terminal.app";

    using Task = std::function<void()>;

    static constexpr std::chrono::milliseconds keyGap{250};

    struct Services {
        MainQueue* mainQueue = nullptr;  // the delayed steps (clipboard restore, second text) run here
        const Clock* clock = nullptr;    // time stamps of the log lines
        std::shared_ptr<Clipboard> clipboard;
        std::shared_ptr<ScriptRunner> scripts;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<const ProcessInspector> processes;
        std::vector<std::shared_ptr<TerminalBackend>> terminals;  // tried before the AppleScript terminals
        std::filesystem::path logFile;
        // Runs the focusing scripts off the main thread.
        std::function<void(Task)> runInBackground;
    };

    static void install(Services services);

    // Types `text` into the agent's terminal and submits it. Gives whether a terminal took it.
    static bool sendText(const std::string& text, const TerminalTarget& target);
    // Sends `first`, then `second` 1.5 seconds later; `done` (optional) hears whether both were taken.
    static void sendTextTwoStep(const std::string& first, const std::string& second, const TerminalTarget& target,
                                std::function<void(bool)> done = {});
    // Presses `keys` (see TerminalKeys for the names) in the agent's terminal: the choices of Claude
    // Code's dialogs, pickers and plan prompt are keys, and a pasted digit would be taken as text
    // there. The keys go one at a time, `keyGap` apart: keys that reach Claude Code together are read
    // as typed text, not as presses. A key outside the vocabulary refuses the whole sequence.
    // Terminals driven only through AppleScript can type text alone: there a sequence of digits (with
    // or without a final Enter) is typed as the digit text and submitted, and any other sequence is not
    // sent. Gives whether a terminal took the first key; the others follow on the main queue.
    static bool sendKeys(const std::vector<std::string>& keys, const TerminalTarget& target);
    // Sends key presses and texts in order, `keyGap` apart, stopping at the first one no terminal
    // takes; `done` (optional) hears whether all were taken.
    static void sendSteps(std::vector<TerminalStep> steps, const TerminalTarget& target,
                          std::function<void(bool)> done = {});
    // Brings the agent's terminal to the front. The scripts run in the background; `done` (optional)
    // hears on the main queue whether a tab or pane was found.
    static void focusTerminalTab(const TerminalTarget& target, std::function<void(bool)> done = {});

    // The terminal device of the first process that holds the transcript open.
    static std::optional<std::string> resolveTty(const std::string& transcriptPath);

private:
    using ServicesPtr = std::shared_ptr<const Services>;

    static ServicesPtr current();
    static void logToFile(const Services& services, const std::string& message);
    static std::optional<std::string> resolveTty(const Services& services, const std::string& transcriptPath);
    // What is known of where the target's agent runs: the identity its hook connection gave, else the
    // device of the process that holds its transcript open.
    static AgentIdentity locate(const Services& services, const TerminalTarget& target);
    static bool sendText(const ServicesPtr& services, const std::string& text, const TerminalTarget& target);
    // Checks the steps' keys against the vocabulary, finds the agent once for the whole sequence and
    // sends it; gives whether the first step was taken.
    static bool startSteps(const ServicesPtr& services, std::shared_ptr<const std::vector<TerminalStep>> steps,
                           const TerminalTarget& target, std::function<void(bool)> done);
    // Sends step `index` and, `keyGap` later, the next; `done` hears at the end of the sequence.
    static bool stepFrom(const ServicesPtr& services, std::shared_ptr<const std::vector<TerminalStep>> steps,
                         std::size_t index, std::string cwd, AgentIdentity agent, std::function<void(bool)> done);
    enum class Sent { none, one, all };
    static Sent sendStep(const ServicesPtr& services, const std::vector<TerminalStep>& steps, std::size_t index,
                         const std::string& cwd, const AgentIdentity& agent);
    // Types text that is already typeable into the first terminal that takes it.
    static bool typeText(const ServicesPtr& services, const std::string& typed, const std::string& cwd,
                         const AgentIdentity& agent);
    // Puts `text` on the clipboard and has the first AppleScript terminal that finds the agent paste it;
    // the clipboard is restored later. Activates a terminal when none took it.
    static bool pasteThroughScripts(const ServicesPtr& services, const std::string& text,
                                    const std::string& cwd, const std::optional<std::string>& tty);
    static bool runAppleScript(const Services& services, const std::string& source);
    static bool sendiTerm2Paste(const Services& services, const std::string& cwd, const std::string& tty);
    static bool focusiTerm2(const Services& services, const std::string& cwd, const std::string& tty);
    static bool sendWarpPaste(const Services& services);
    static void activateTerminal(const Services& services);
};

}  // namespace kestrine
