#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/terminal/TerminalBackend.h"
#include "core/util/MainQueue.h"
#include "platform/macos/Clipboard.h"
#include "platform/macos/ScriptRunner.h"
#include "platform/macos/Workspace.h"

namespace kestrine {

// Terminal, iTerm2 and Warp, driven through AppleScript. They type text only: the text goes on the
// clipboard for the length of the paste (the scripts read it from there, so it is never part of a
// script) and the user's clipboard comes back half a second later. The bridge tries them last, on
// its own threads: one call at a time pastes or focuses, since the clipboard and the keyboard are
// shared by every session, and the user's clipboard comes back only when no later paste needs it.
class AppleScriptTerminals final : public TerminalBackend {
public:
    static constexpr const char* terminalBundleIdentifier = "com.apple.Terminal";
    static constexpr const char* iTerm2BundleIdentifier = "com.googlecode.iterm2";
    static constexpr const char* warpBundleIdentifier = "dev.warp.Warp-Stable";
    static constexpr const char* terminalApplicationPath = "/System/Applications/Utilities/Terminal.app";

    // `mainQueue` runs the clipboard restore.
    AppleScriptTerminals(MainQueue& mainQueue, std::shared_ptr<Clipboard> clipboard,
                         std::shared_ptr<ScriptRunner> scripts, std::shared_ptr<Workspace> workspace);

    std::string name() const override { return "AppleScript terminals"; }
    // Pastes into iTerm2's session, else Terminal's tab, else Warp's front window, and submits.
    std::optional<std::string> sendText(const std::string& text, const std::string& cwd,
                                        const AgentIdentity& agent) override;
    // None of them pastes without submitting, nor presses keys.
    std::optional<std::string> paste(const std::string& text, const std::string& cwd,
                                     const AgentIdentity& agent) override;
    std::optional<std::string> sendKeys(const std::vector<std::string>& keys, const std::string& cwd,
                                        const AgentIdentity& agent) override;
    // iTerm2's session, else Terminal's tab; Warp cannot tell which of its tabs runs the agent.
    std::optional<std::string> focus(const std::string& cwd, const AgentIdentity& agent) override;
    bool pressesKeys() const override { return false; }
    // Terminal, iTerm2 or Warp, whichever runs first in that order; else Terminal is opened.
    bool bringAnyForward() override;

private:
    // The user's own clipboard while answers pass through it. The restore runs on the main queue and
    // never waits for a paste: one that falls while a paste is on its way, or before a later paste's
    // own restore, is left to that later one.
    struct ClipboardHold {
        std::mutex mutex;
        std::optional<std::string> saved;  // the user's text, kept from the first of overlapping pastes
        bool held = false;
        bool pasting = false;
        std::uint64_t latest = 0;
    };

    // The script's result; an error is logged and counts as false.
    bool run(const std::string& source);
    bool runIf(const char* bundleIdentifier, const std::string& source);

    MainQueue& mainQueue_;
    std::shared_ptr<Clipboard> clipboard_;
    std::shared_ptr<ScriptRunner> scripts_;
    std::shared_ptr<Workspace> workspace_;
    std::mutex systemInput_;
    std::shared_ptr<ClipboardHold> hold_ = std::make_shared<ClipboardHold>();
};

}  // namespace kestrine
