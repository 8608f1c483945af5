/*
 * Answers three questions about a transcript: the last typed prompt, the last reply text and
 * whether the agent is asking something. typedPrompt, replyText and asksUser judge a single record
 * and return nullopt when it does not settle the matter. The ByteSource overloads apply them from
 * the newest record backwards and stop at the first one that does. filterGenericMessage stands
 * apart and works on plain text only.
 */
#include "core/transcript/TranscriptProbes.h"

#include <nlohmann/json.hpp>

#include "core/transcript/FileSource.h"
#include "core/transcript/JsonLinesReader.h"
#include "core/transcript/TranscriptContent.h"
#include "core/util/Text.h"

namespace kestrine {
namespace {

using nlohmann::json;

// Trimming turns a text of blanks into an empty one and puts the first visible character in front,
// which the checks in typedPrompt and replyText depend on.
std::string joinedText(const json& message) {
    return Text::trimWhitespaceAndNewlines(TranscriptContent::joinedTexts(message));
}

}  // namespace

std::optional<std::string> TranscriptProbes::typedPrompt(const json& record) {
    if (!TranscriptContent::hasType(record, "user"))
        return std::nullopt;
    const json* message = TranscriptContent::message(record);
    if (!message)
        return std::nullopt;
    std::string text = joinedText(*message);
    // The empty check must come first, as front() on an empty string is undefined. Any text
    // starting with '[' is passed over, whatever follows.
    if (text.empty() || text.front() == '[')
        return std::nullopt;
    return text;
}

std::optional<std::string> TranscriptProbes::replyText(const json& record) {
    if (!TranscriptContent::hasType(record, "assistant"))
        return std::nullopt;
    const json* message = TranscriptContent::message(record);
    if (!message)
        return std::nullopt;
    std::string text = joinedText(*message);
    // A reply made only of tool calls gives nothing, so the search goes on to an older reply.
    if (text.empty())
        return std::nullopt;
    return text;
}

std::optional<bool> TranscriptProbes::asksUser(const json& record) {
    if (!TranscriptContent::hasType(record, "assistant"))
        return std::nullopt;
    const json* message = TranscriptContent::message(record);
    if (!message)
        return std::nullopt;
    const json* items = TranscriptContent::items(*message);
    // False rather than nullopt: the record is a reply, so it settles the answer and older ones
    // are not consulted.
    if (!items)
        return false;
    // Points into the record, which outlives this call, so no text is copied while looping.
    const std::string* lastText = nullptr;
    for (const auto& item : *items) {
        const std::string* name = TranscriptContent::stringMember(item, "name");
        // The question tool decides at once, whatever text stands before or after it.
        if (TranscriptContent::hasType(item, "tool_use") && name && *name == "AskUserQuestion")
            return true;
        const std::string* text = TranscriptContent::stringMember(item, "text");
        if (TranscriptContent::hasType(item, "text") && text)
            lastText = text;
    }
    if (!lastText)
        return false;
    const std::string last = Text::trimWhitespaceAndNewlines(*lastText);
    // Only the last text counts: "Shall I?" followed by "Done." gives false.
    return !last.empty() && last.back() == '?';
}

std::optional<std::string> TranscriptProbes::lastUserPrompt(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    return lastUserPrompt(FileSource(path));
}

std::optional<std::string> TranscriptProbes::lastUserPrompt(const ByteSource& source) {
    std::optional<std::string> prompt;
    JsonLinesReader::forEachRecordFromEnd(source, [&](const json& record) {
        prompt = typedPrompt(record);
        return !prompt;
    });
    return prompt;
}

std::string TranscriptProbes::lastAssistantMessage(const std::string& path) {
    if (path.empty())
        return "";
    return lastAssistantMessage(FileSource(path));
}

std::string TranscriptProbes::lastAssistantMessage(const ByteSource& source) {
    std::optional<std::string> reply;
    JsonLinesReader::forEachRecordFromEnd(source, [&](const json& record) {
        reply = replyText(record);
        return !reply;
    });
    return reply.value_or("");
}

bool TranscriptProbes::transcriptHasPendingQuestion(const std::string& path) {
    if (path.empty())
        return false;
    return transcriptHasPendingQuestion(FileSource(path));
}

bool TranscriptProbes::transcriptHasPendingQuestion(const ByteSource& source) {
    std::optional<bool> pending;
    JsonLinesReader::forEachRecordFromEnd(source, [&](const json& record) {
        pending = asksUser(record);
        // Tests whether there is a verdict, not what it is, so a verdict of false ends the search
        // too.
        return !pending;
    });
    return pending.value_or(false);
}

std::string TranscriptProbes::filterGenericMessage(const std::string& text) {
    static const char* const phrases[] = {
        "claude is waiting for your input",  "claude needs your input",      "waiting for input",
        "claude code needs your permission", "claude needs your permission", "permission required",
        "needs your permission to use",
    };
    // The phrases are compared in lower case, so a new one must be written in lower case or it
    // will not match.
    const std::string lowered = Text::asciiLowercased(text);
    for (const char* phrase : phrases) {
        // A phrase is found anywhere in the text, so a longer message that contains one is emptied
        // as well.
        if (lowered.find(phrase) != std::string::npos)
            return "";
    }
    return text;
}

}  // namespace kestrine
