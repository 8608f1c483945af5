/*
 * Answers from a fixed set of identifiers and logs each activation or opening, so a test can check
 * what was requested without launching anything. The mutex lets one thread act while another reads
 * the log.
 */
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/macos/Workspace.h"

namespace kestrine {

// Applications "run" when their identifiers are in `running`; activations and openings are recorded
// ("activate:ID", "open:PATH").
class FakeWorkspace final : public Workspace {
public:
    explicit FakeWorkspace(std::set<std::string> running = {}) : running_(std::move(running)) {}

    bool isRunning(const std::string& bundleIdentifier) const override {
        std::lock_guard lock(mutex_);
        return running_.count(bundleIdentifier) > 0;
    }
    // The attempt is logged before the answer is known: with an empty set, activating "a.b"
    // records "activate:a.b" and returns false.
    bool activate(const std::string& bundleIdentifier) override {
        std::lock_guard lock(mutex_);
        actions_.push_back("activate:" + bundleIdentifier);
        return running_.count(bundleIdentifier) > 0;
    }
    bool openApplication(const std::string& path) override {
        std::lock_guard lock(mutex_);
        actions_.push_back("open:" + path);
        return true;
    }
    std::vector<std::string> actions() const {
        std::lock_guard lock(mutex_);
        return actions_;
    }

private:
    mutable std::mutex mutex_;
    std::set<std::string> running_;
    std::vector<std::string> actions_;
};

}  // namespace kestrine
