#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrine {

// Small questions the hook server asks of a session's transcript to enrich an event. All read the
// transcript from its end and stop at the first record that answers; safe on any thread.
// An empty path or a missing file gives the empty answer.
class TranscriptProbes {
public:
    // The last prompt the user really typed (not a tool result, not a "[...]" marker).
    static std::optional<std::string> lastUserPrompt(const std::string& path);
    // The text of the agent's most recent reply that has any text; empty when none.
    static std::string lastAssistantMessage(const std::string& path);
    // Whether the agent's latest reply asks the user something (its question tool, or a last text
    // that ends with "?").
    static bool transcriptHasPendingQuestion(const std::string& path);
    // Empty when `text` is one of Claude Code's generic phrases ("Claude needs your permission", ...).
    static std::string filterGenericMessage(const std::string& text);
};

}  // namespace kestrine
