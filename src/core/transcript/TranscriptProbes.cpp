#include "core/transcript/TranscriptProbes.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/transcript/JsonLinesReader.h"
#include "core/transcript/TranscriptContent.h"
#include "core/util/Text.h"

namespace kestrine {
namespace {

using nlohmann::json;

std::string joinedText(const json& message) {
    return Text::trimWhitespaceAndNewlines(TranscriptContent::joinedTexts(message));
}

}  // namespace

std::optional<std::string> TranscriptProbes::lastUserPrompt(const std::string& path) {
    std::optional<std::string> prompt;
    if (path.empty()) return prompt;
    JsonLinesReader::forEachRecordFromEnd(path, [&](const json& record) {
        if (!TranscriptContent::hasType(record, "user")) return true;
        const json* message = TranscriptContent::message(record);
        if (!message) return true;
        std::string text = joinedText(*message);
        if (text.empty() || text.front() == '[') return true;
        prompt = std::move(text);
        return false;
    });
    return prompt;
}

std::string TranscriptProbes::lastAssistantMessage(const std::string& path) {
    std::string reply;
    if (path.empty()) return reply;
    JsonLinesReader::forEachRecordFromEnd(path, [&](const json& record) {
        if (!TranscriptContent::hasType(record, "assistant")) return true;
        const json* message = TranscriptContent::message(record);
        if (!message) return true;
        reply = joinedText(*message);
        return reply.empty();
    });
    return reply;
}

bool TranscriptProbes::transcriptHasPendingQuestion(const std::string& path) {
    bool pending = false;
    if (path.empty()) return pending;
    JsonLinesReader::forEachRecordFromEnd(path, [&](const json& record) {
        if (!TranscriptContent::hasType(record, "assistant")) return true;
        const json* message = TranscriptContent::message(record);
        if (!message) return true;
        // This record decides, whatever it holds.
        const json* items = TranscriptContent::items(*message);
        if (!items) return false;
        std::vector<std::string> texts;
        for (const auto& item : *items) {
            const std::string* name = TranscriptContent::stringMember(item, "name");
            if (TranscriptContent::hasType(item, "tool_use") && name && *name == "AskUserQuestion") {
                pending = true;
                return false;
            }
            const std::string* text = TranscriptContent::stringMember(item, "text");
            if (TranscriptContent::hasType(item, "text") && text) texts.push_back(*text);
        }
        if (!texts.empty()) {
            const std::string last = Text::trimWhitespaceAndNewlines(texts.back());
            pending = !last.empty() && last.back() == '?';
        }
        return false;
    });
    return pending;
}

std::string TranscriptProbes::filterGenericMessage(const std::string& text) {
    static const char* const phrases[] = {
        "claude is waiting for your input", "claude needs your input",      "waiting for input",
        "claude code needs your permission", "claude needs your permission", "permission required",
        "needs your permission to use",
    };
    const std::string lowered = Text::asciiLowercased(text);
    for (const char* phrase : phrases) {
        if (lowered.find(phrase) != std::string::npos) return "";
    }
    return text;
}

}  // namespace kestrine
