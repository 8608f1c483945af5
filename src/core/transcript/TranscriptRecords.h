#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/util/Clock.h"

namespace kestrine {

// What the panel reads out of a transcript. Every record gets a fresh random id when it is built;
// views use it only to tell rows apart.

struct ToolUseEntry {
    std::string id;
    std::string name;   // the tool's name
    std::string input;  // short multi-line summary of its arguments
};

struct TranscriptMessage {
    std::string id;
    std::string role;         // "user" or "assistant"
    std::string textContent;  // the message's texts joined and trimmed
    std::vector<ToolUseEntry> toolUses;
    std::optional<TimePoint> timestamp;
};

struct QuestionOption {
    std::string id;
    std::int64_t index = 0;  // 1-based position, or the number written before a numbered option
    std::string label;
    std::string description;
};

struct ParsedQuestion {
    std::string id;
    std::string header;
    std::string question;
    std::vector<QuestionOption> options;
    bool multiSelect = false;
};

}  // namespace kestrine
