#include "core/transcript/TranscriptProbes.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/transcript/JsonLinesReader.h"
#include "core/util/Text.h"

namespace kestrine {
namespace {

using nlohmann::json;

bool hasType(const json& record, std::string_view type) {
    const auto it = record.find("type");
    return it != record.end() && it->is_string() && it->get_ref<const std::string&>() == type;
}

const json* messageOf(const json& record) {
    const auto it = record.find("message");
    return (it != record.end() && it->is_object()) ? &*it : nullptr;
}

// The content items when `content` is an array made only of objects.
const json* contentItems(const json& message) {
    const auto it = message.find("content");
    if (it == message.end() || !it->is_array()) return nullptr;
    for (const auto& item : *it) {
        if (!item.is_object()) return nullptr;
    }
    return &*it;
}

std::vector<std::string> textsOf(const json& message) {
    std::vector<std::string> texts;
    if (const json* items = contentItems(message)) {
        for (const auto& item : *items) {
            const auto text = item.find("text");
            if (hasType(item, "text") && text != item.end() && text->is_string()) texts.push_back(text->get<std::string>());
        }
    } else if (const auto content = message.find("content"); content != message.end() && content->is_string()) {
        texts.push_back(content->get<std::string>());
    }
    return texts;
}

std::string joinedText(const json& message) {
    std::string joined;
    const auto texts = textsOf(message);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += texts[i];
    }
    return Text::trimWhitespaceAndNewlines(joined);
}

}  // namespace

std::optional<std::string> TranscriptProbes::lastUserPrompt(const std::string& path) {
    std::optional<std::string> prompt;
    if (path.empty()) return prompt;
    JsonLinesReader::forEachRecordFromEnd(path, [&](const json& record) {
        if (!hasType(record, "user")) return true;
        const json* message = messageOf(record);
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
        if (!hasType(record, "assistant")) return true;
        const json* message = messageOf(record);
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
        if (!hasType(record, "assistant")) return true;
        const json* message = messageOf(record);
        if (!message) return true;
        // This record decides, whatever it holds.
        const json* items = contentItems(*message);
        if (!items) return false;
        std::vector<std::string> texts;
        for (const auto& item : *items) {
            const auto name = item.find("name");
            if (hasType(item, "tool_use") && name != item.end() && name->is_string() &&
                name->get_ref<const std::string&>() == "AskUserQuestion") {
                pending = true;
                return false;
            }
            const auto text = item.find("text");
            if (hasType(item, "text") && text != item.end() && text->is_string()) texts.push_back(text->get<std::string>());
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
