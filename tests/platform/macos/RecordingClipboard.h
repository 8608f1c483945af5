/*
 * Holds one optional text in memory and logs the changes made to it, so a test can check the order
 * of writes as well as the final content. Reads and the initial text are not logged.
 */
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/macos/Clipboard.h"

namespace kestrine {

// A clipboard in memory that records every change ("clear", "set:TEXT").
class RecordingClipboard final : public Clipboard {
public:
    explicit RecordingClipboard(std::optional<std::string> initial = std::nullopt)
        : text_(std::move(initial)) {}

    std::optional<std::string> text() const override {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void clear() override {
        std::lock_guard lock(mutex_);
        text_.reset();
        changes_.push_back("clear");
    }
    void setText(const std::string& text) override {
        std::lock_guard lock(mutex_);
        text_ = text;
        changes_.push_back("set:" + text);
    }
    std::vector<std::string> changes() const {
        std::lock_guard lock(mutex_);
        return changes_;
    }

private:
    mutable std::mutex mutex_;
    // No value differs from an empty string: clear() leaves the first, setText("") the second.
    std::optional<std::string> text_;
    std::vector<std::string> changes_;
};

}  // namespace kestrine
