/*
 * Delivers an answer by running one script per terminal until one reports true, and returns that
 * terminal's name, or nothing when none does. The calls that paste, focus or activate hold
 * systemInput_ from start to end, so they never overlap. The clipboard's state has its own mutex
 * in hold_, taken only briefly, because the delayed restore runs on the main queue and must not
 * wait for a script.
 */
#include "platform/macos/AppleScriptTerminals.h"

#include <chrono>

#include "core/util/Log.h"
#include "platform/macos/TerminalScripts.h"

namespace kestrine {
namespace {

constexpr std::chrono::milliseconds kClipboardRestoreDelay{500};

}  // namespace

AppleScriptTerminals::AppleScriptTerminals(MainQueue& mainQueue, std::shared_ptr<Clipboard> clipboard,
                                           std::shared_ptr<ScriptRunner> scripts,
                                           std::shared_ptr<Workspace> workspace)
    : mainQueue_(mainQueue),
      clipboard_(std::move(clipboard)),
      scripts_(std::move(scripts)),
      workspace_(std::move(workspace)) {}

bool AppleScriptTerminals::run(const std::string& source) {
    const ScriptRunner::Result result = scripts_->run(source);
    if (!result.error.empty()) {
        Log::line("[AppleScriptTerminals] AppleScript error: " + result.error);
        return false;
    }
    return result.value;
}

bool AppleScriptTerminals::runIf(const char* bundleIdentifier, const std::string& source) {
    return workspace_->isRunning(bundleIdentifier) && run(source);
}

std::optional<std::string> AppleScriptTerminals::sendText(const std::string& text, const std::string& cwd,
                                                          const AgentIdentity& agent) {
    const std::lock_guard input(systemInput_);
    std::uint64_t mine = 0;
    {
        const std::lock_guard lock(hold_->mutex);
        // While a restore is still owed, the clipboard may hold an earlier answer, so the text
        // already saved is kept.
        if (!hold_->held)
            hold_->saved = clipboard_->text();
        hold_->held = hold_->pasting = true;
        // If paste 1 takes 1 and paste 2 takes 2 before the first restore runs, that restore sees
        // latest at 2 and returns; the second puts back what paste 1 saved.
        mine = ++hold_->latest;
    }
    clipboard_->clear();
    clipboard_->setText(text);

    // Terminal's script answers for itself whether Terminal runs.
    const std::string device = agent.tty.value_or(std::string());
    std::optional<std::string> place;
    // A script error counts as false and moves on to the next terminal. Warp comes last: its
    // script gets neither cwd nor device to find the session by.
    if (runIf(iTerm2BundleIdentifier, TerminalScripts::iTerm2PasteScript(cwd, device)))
        place = "iTerm2";
    else if (run(TerminalScripts::terminalMatchScript(cwd, TerminalScripts::Action::paste, device)))
        place = "Terminal";
    else if (runIf(warpBundleIdentifier, TerminalScripts::warpPasteScript()))
        place = "Warp";

    {
        // Must precede queuing the restore: one that still saw pasting set would return, with no
        // later restore to follow it.
        const std::lock_guard lock(hold_->mutex);
        hold_->pasting = false;
    }
    // Queued even when no terminal took the text, since the clipboard was replaced either way. The
    // lambda shares ownership of what it uses instead of capturing this.
    mainQueue_.postAfter(kClipboardRestoreDelay, [clipboard = clipboard_, hold = hold_, mine] {
        const std::lock_guard lock(hold->mutex);
        if (hold->pasting || hold->latest != mine)
            return;
        clipboard->clear();
        if (hold->saved)
            clipboard->setText(*hold->saved);
        hold->saved.reset();
        hold->held = false;
    });
    return place;
}

std::optional<std::string> AppleScriptTerminals::paste(const std::string&, const std::string&,
                                                       const AgentIdentity&) {
    return std::nullopt;
}

std::optional<std::string> AppleScriptTerminals::sendKeys(const std::vector<std::string>&, const std::string&,
                                                          const AgentIdentity&) {
    return std::nullopt;
}

std::optional<std::string> AppleScriptTerminals::focus(const std::string& cwd, const AgentIdentity& agent) {
    const std::lock_guard input(systemInput_);
    const std::string device = agent.tty.value_or(std::string());
    if (runIf(iTerm2BundleIdentifier, TerminalScripts::iTerm2FocusScript(cwd, device)))
        return "iTerm2";
    if (run(TerminalScripts::terminalMatchScript(cwd, TerminalScripts::Action::focus, device)))
        return "Terminal";
    return std::nullopt;
}

bool AppleScriptTerminals::bringAnyForward() {
    const std::lock_guard input(systemInput_);
    // The first running terminal decides the result, even if activating it fails.
    for (const char* identifier : {terminalBundleIdentifier, iTerm2BundleIdentifier, warpBundleIdentifier}) {
        if (workspace_->isRunning(identifier))
            return workspace_->activate(identifier);
    }
    return workspace_->openApplication(terminalApplicationPath);
}

}  // namespace kestrine
