#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/macos/ScriptRunner.h"

namespace kestrine {

// Records every script it is given and answers with `respond` (false when unset).
class RecordingScriptRunner final : public ScriptRunner {
public:
    std::function<Result(const std::string& source)> respond;

    Result run(const std::string& source) override {
        {
            std::lock_guard lock(mutex_);
            sources_.push_back(source);
        }
        return respond ? respond(source) : Result{};
    }
    std::vector<std::string> sources() const {
        std::lock_guard lock(mutex_);
        return sources_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> sources_;
};

}  // namespace kestrine
