/*
 * Puts its own sink into Log on construction and gives the previous one back on destruction, so
 * nested captures must end in reverse order. A mutex lets lines arrive from one thread while
 * another reads them.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/util/Log.h"

namespace kestrine::test {

// Collects the diagnostic lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        previous_ = Log::setSink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            // Copies the text, since a view does not own it.
            lines_.emplace_back(line);
        });
    }
    ~LogCapture() { Log::setSink(std::move(previous_)); }

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool contains(const std::string& text) const {
        std::lock_guard lock(mutex_);
        for (const auto& line : lines_) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    Log::Sink previous_;
};

}  // namespace kestrine::test
