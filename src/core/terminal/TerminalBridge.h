#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/terminal/ProcessInspector.h"
#include "core/terminal/TerminalBackend.h"
#include "core/util/Clock.h"
#include "core/util/MainQueue.h"
#include "platform/Clipboard.h"
#include "platform/ScriptRunner.h"
#include "platform/Workspace.h"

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
    static bool sendText(const std::string& text, const std::string& cwd, const std::string& transcriptPath);
    // Sends `first`, then `second` 1.5 seconds later; `done` (optional) hears whether both were taken.
    static void sendTextTwoStep(const std::string& first, const std::string& second, const std::string& cwd,
                                const std::string& transcriptPath, std::function<void(bool)> done = {});
    // Brings the agent's terminal to the front. The scripts run in the background; `done` (optional)
    // hears on the main queue whether a tab or pane was found.
    static void focusTerminalTab(const std::string& cwd, const std::string& transcriptPath,
                                 std::function<void(bool)> done = {});

    // The terminal device of the first process that holds the transcript open.
    static std::optional<std::string> resolveTty(const std::string& transcriptPath);

private:
    using ServicesPtr = std::shared_ptr<const Services>;

    static ServicesPtr current();
    static void logToFile(const Services& services, const std::string& message);
    static std::optional<std::string> resolveTty(const Services& services, const std::string& transcriptPath);
    static bool sendText(const ServicesPtr& services, const std::string& text, const std::string& cwd,
                         const std::string& transcriptPath);
    static bool runAppleScript(const Services& services, const std::string& source);
    static bool sendiTerm2Paste(const Services& services, const std::string& cwd, const std::string& tty);
    static bool focusiTerm2(const Services& services, const std::string& cwd, const std::string& tty);
    static bool sendWarpPaste(const Services& services);
    static void activateTerminal(const Services& services);
};

}  // namespace kestrine
