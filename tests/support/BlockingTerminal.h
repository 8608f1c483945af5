#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/TypingOnlyTerminal.h"

namespace kestrine::test {

// A terminal whose typing into folder `blockedCwd` does not return until the test lets it go, as a
// terminal program that hangs would; it records what it typed, in the order it did.
class BlockingTerminal final : public TypingOnlyTerminal {
public:
    explicit BlockingTerminal(std::string blockedCwd) : blockedCwd_(std::move(blockedCwd)) {}

    std::string name() const override { return "blocking"; }
    std::optional<std::string> sendText(const std::string& text, const std::string& cwd,
                                        const AgentIdentity&) override {
        std::unique_lock lock(mutex_);
        if (cwd == blockedCwd_) {
            blocked_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        }
        typed_.push_back(text + "@" + cwd);
        return "pane of " + cwd;
    }

    // Waits until a text for the blocked folder is held.
    void waitUntilBlocked() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return blocked_; });
    }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    // Lets the terminal go when it leaves scope, so that a failing test does not leave a thread held.
    struct Release {
        BlockingTerminal& terminal;
        ~Release() { terminal.release(); }
    };
    std::vector<std::string> typed() const {
        const std::lock_guard lock(mutex_);
        return typed_;
    }

private:
    const std::string blockedCwd_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool blocked_ = false, released_ = false;
    std::vector<std::string> typed_;
};

}  // namespace kestrine::test
