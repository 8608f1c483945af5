#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/transcript/ByteSource.h"

namespace kestrine {

// Small questions the hook server asks of a session's transcript to enrich an event. All read the
// transcript from its end and stop at the first record that answers; safe on any thread.
// An empty path or a missing file gives the empty answer. Each is asked of the file at a path, or of any
// source of the same bytes.
class TranscriptProbes {
public:
    // The last prompt the user really typed (not a tool result, not a "[...]" marker).
    static std::optional<std::string> lastUserPrompt(const std::string& path);
    static std::optional<std::string> lastUserPrompt(const ByteSource& source);
    // The text of the agent's most recent reply that has any text; empty when none.
    static std::string lastAssistantMessage(const std::string& path);
    static std::string lastAssistantMessage(const ByteSource& source);
    // Whether the agent's latest reply asks the user something (its question tool, or a last text
    // that ends with "?").
    static bool transcriptHasPendingQuestion(const std::string& path);
    static bool transcriptHasPendingQuestion(const ByteSource& source);
    // Empty when `text` is one of Claude Code's generic phrases ("Claude needs your permission", ...).
    static std::string filterGenericMessage(const std::string& text);

    // What one record says for each question; every reader of these answers, from the end or
    // record by record from the start, decides with these.
    // The prompt, when the record is one the user typed.
    static std::optional<std::string> typedPrompt(const nlohmann::json& record);
    // The reply's text, when the record is a reply of the agent with any text.
    static std::optional<std::string> replyText(const nlohmann::json& record);
    // Whether the reply asks the user something, when the record is a reply of the agent (the
    // latest reply decides, whatever it holds); nothing for any other record.
    static std::optional<bool> asksUser(const nlohmann::json& record);
};

}  // namespace kestrine
