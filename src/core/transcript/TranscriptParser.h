#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/transcript/ByteSource.h"
#include "core/transcript/TranscriptRecords.h"

namespace kestrine {

// What the panel reads out of a session transcript: the last messages of the conversation, the
// questions of the agent's latest question tool call, and a numbered list of choices in its latest
// message. Every operation reads the file from its end and stops once it has its answer, so its cost
// does not grow with the length of the session. A missing or unreadable file gives the empty answer;
// lines that are not JSON objects, other kinds of record and unexpected members are skipped.
// Each question is asked of the file at a path, or of any source of the same bytes.
class TranscriptParser {
public:
    // The last `count` user and assistant messages that carry text or tool calls, oldest first.
    static std::vector<TranscriptMessage> parseLastMessages(const std::filesystem::path& path, int count);
    static std::vector<TranscriptMessage> parseLastMessages(const ByteSource& source, int count);

    // The questions of the latest "AskUserQuestion" call that has at least one question, answered or
    // not; nothing when there is none.
    static std::optional<std::vector<ParsedQuestion>> parseLastQuestions(const std::filesystem::path& path);
    static std::optional<std::vector<ParsedQuestion>> parseLastQuestions(const ByteSource& source);

    // One question (empty header and text, single choice) holding the numbered choices of the latest
    // assistant message that asks something and ends with such a list; nothing when none does.
    static std::optional<std::vector<ParsedQuestion>> parseNumberedOptions(const std::filesystem::path& path);
    static std::optional<std::vector<ParsedQuestion>> parseNumberedOptions(const ByteSource& source);

    // The "version" of Claude Code written in the latest record that carries one (a non-empty string),
    // e.g. "2.1.347"; nothing when no record does. A resumed session's latest version wins.
    static std::optional<std::string> claudeCodeVersion(const std::filesystem::path& path);
    static std::optional<std::string> claudeCodeVersion(const ByteSource& source);

private:
    // A tool call's arguments in at most three short "key: value" lines.
    static std::string summarizeInput(const nlohmann::json& input);
    static std::optional<TranscriptMessage> messageFrom(const nlohmann::json& record);
};

}  // namespace kestrine
