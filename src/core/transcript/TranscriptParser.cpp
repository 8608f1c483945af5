/*
 * Turns the JSON records of a session transcript into messages, question lists and a version
 * string. The path overloads open a FileSource and hand it to the ByteSource overloads, which pass
 * a callback to JsonLinesReader::forEachRecordFromEnd. That callback sees the newest record first
 * and returns true to go on to an older one or false to stop. The helpers above the class methods
 * each work on one record or text and report "nothing here" as an empty result, which keeps the
 * search going.
 */
#include "core/transcript/TranscriptParser.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "core/transcript/FileSource.h"
#include "core/transcript/IsoTimestamp.h"
#include "core/transcript/JsonLinesReader.h"
#include "core/transcript/TranscriptContent.h"
#include "core/util/LinePattern.h"
#include "core/util/Text.h"
#include "core/util/Utf8.h"
#include "core/util/Uuid.h"

namespace kestrine {
namespace {

using nlohmann::json;

constexpr std::size_t valueLimit = 100;    // characters of an argument value in a tool summary
constexpr std::size_t labelLimit = 120;    // characters of a numbered choice's label
constexpr std::size_t summaryMembers = 3;  // arguments shown in a tool summary

// Length in UTF-16 code units: characters beyond the Basic Multilingual Plane (four UTF-8 bytes)
// count twice.
std::size_t utf16Length(std::string_view text) {
    // Continuation bytes (10xxxxxx) add nothing, so only the first byte of each character counts.
    // numberedChoicesIn compares two such lengths: in a text of 100 units, 100 * 7 / 10 is 70, so
    // a list ending at unit 70 is refused and one ending at 71 passes.
    std::size_t length = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            length += byte >= 0xF0 ? 2 : 1;
    }
    return length;
}

// The fallback stands in only for a missing or non-string member; a member that is an empty string
// is returned as it is.
std::string stringOr(const json& object, std::string_view key, std::string fallback) {
    const std::string* value = TranscriptContent::stringMember(object, key);
    return value ? *value : std::move(fallback);
}

// An element without a string "question" is dropped alone, but a single non-object element makes
// objectArray return null and so discards the whole list. Callers read an empty vector as "no
// questions".
std::vector<ParsedQuestion> questionsOf(const json& input) {
    std::vector<ParsedQuestion> questions;
    const json* all = TranscriptContent::objectArray(input, "questions");
    if (!all)
        return questions;
    for (const json& element : *all) {
        const std::string* text = TranscriptContent::stringMember(element, "question");
        if (!text)
            continue;
        ParsedQuestion question;
        question.id = Uuid::random();
        question.header = stringOr(element, "header", "");
        question.question = *text;
        const auto multiSelect = element.find("multiSelect");
        // The type is checked before get<bool>(), which throws on other types; a string such as
        // "true" counts as single choice.
        question.multiSelect =
            multiSelect != element.end() && multiSelect->is_boolean() && multiSelect->get<bool>();
        // A question whose options are missing or malformed is still kept, with an empty list.
        if (const json* options = TranscriptContent::objectArray(element, "options")) {
            std::int64_t position = 0;
            for (const json& entry : *options) {
                // Counted before use, so positions start at 1 and a second option without a label
                // becomes "Option 2".
                ++position;
                QuestionOption option;
                option.id = Uuid::random();
                option.index = position;
                option.label = stringOr(entry, "label", "Option " + std::to_string(position));
                option.description = stringOr(entry, "description", "");
                question.options.push_back(std::move(option));
            }
        }
        questions.push_back(std::move(question));
    }
    return questions;
}

// A number written in ASCII digits that fits in 64 bits.
std::optional<std::int64_t> decimal(std::string_view digits) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars reports overflow as an error instead of throwing, and stops at the first
    // character it cannot use, so both checks are needed: 9223372036854775808, one past the
    // largest value, gives nothing.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// The numbered choices that end `text` after a question, or nothing.
std::optional<ParsedQuestion> numberedChoicesIn(std::string_view text) {
    // The arrow U+276F is how the agent's terminal marks the highlighted choice.
    static const std::unique_ptr<RE2> pattern =
        LinePattern::compile("^\\s*(?:\xE2\x9D\xAF\\s*)?(\\d+)\\.\\s+(.+)$");
    if (!pattern)
        return std::nullopt;

    std::size_t matches = 0, firstStart = 0, lastEnd = 0;
    std::vector<QuestionOption> options;
    // Slot 0 receives the whole match, 1 the number and 2 the label. All three point into `text`,
    // which is what makes the pointer subtractions below valid offsets.
    re2::StringPiece found[3];
    // The label group needs at least one character, so every match ends beyond the position it was
    // searched from and the loop cannot stall.
    for (std::size_t position = 0; position <= text.size();) {
        if (!pattern->Match(text, position, text.size(), RE2::UNANCHORED, found, 3))
            break;
        const std::size_t start = static_cast<std::size_t>(found[0].data() - text.data());
        // The match ends where its label ends: a line break the pattern consumed after it belongs to
        // the next line.
        const std::size_t end = static_cast<std::size_t>(found[2].data() + found[2].size() - text.data());
        // Counts every matching line, including those dropped below, so firstStart and lastEnd
        // span the whole list and not only the choices that are kept.
        if (matches++ == 0)
            firstStart = start;
        lastEnd = end;
        position = end;

        const std::optional<std::int64_t> index = decimal({found[1].data(), found[1].size()});
        const std::string_view label =
            LinePattern::trimHorizontalWhitespace({found[2].data(), found[2].size()});
        // A label of 120 characters is kept and one of 121 is dropped. The line is skipped rather
        // than ending the search, so the choices around it survive.
        if (!index || Utf8::codePointCount(label) > labelLimit)
            continue;
        QuestionOption option;
        option.id = Uuid::random();
        option.index = *index;
        option.label = std::string(label);
        options.push_back(std::move(option));
    }
    // One usable choice is not a list: two matching lines of which one has an overlong label give
    // nothing, while three with one overlong still pass with two options.
    if (matches < 2 || options.size() < 2)
        return std::nullopt;
    // The list must end within the last three tenths of the message...
    if (utf16Length(text.substr(0, lastEnd)) <= utf16Length(text) * 7 / 10)
        return std::nullopt;
    // ...and follow a question.
    if (text.substr(0, firstStart).find('?') == std::string_view::npos)
        return std::nullopt;

    // The options keep the numbers written in the text, so a list that starts at 3 has indexes
    // starting at 3.
    ParsedQuestion question;
    question.id = Uuid::random();
    question.options = std::move(options);
    return question;
}

}  // namespace

std::string TranscriptParser::summarizeInput(const json& input) {
    std::string summary;
    std::size_t shown = 0;
    // Object members are kept sorted by key, in character-code order.
    for (const auto& [key, value] : input.items()) {
        // The test sees the count before it is raised: members one to three see 0, 1 and 2, and
        // the fourth sees 3 and ends the loop. An empty object gives an empty summary.
        if (shown++ == summaryMembers)
            break;
        // Strings are shown without quotes. Other values are dumped compactly, with invalid UTF-8
        // replaced because the default handler would throw.
        std::string text = value.is_string() ? value.get<std::string>()
                                             : value.dump(-1, ' ', false, json::error_handler_t::replace);
        // Cutting by code points keeps a multi-byte character whole. The dots come on top of the
        // limit, so a value of 101 characters becomes 103.
        if (Utf8::codePointCount(text) > valueLimit)
            text = std::string(Utf8::firstCodePoints(text, valueLimit)) + "...";
        if (!summary.empty())
            summary += '\n';
        summary += key + ": " + text;
    }
    return summary;
}

// The record's type only decides whether it is considered; the role reported is the one inside the
// message, copied unchanged.
std::optional<TranscriptMessage> TranscriptParser::messageFrom(const json& record) {
    if (!TranscriptContent::hasType(record, "user") && !TranscriptContent::hasType(record, "assistant")) {
        return std::nullopt;
    }
    const json* message = TranscriptContent::message(record);
    const std::string* role = message ? TranscriptContent::stringMember(*message, "role") : nullptr;
    if (!role)
        return std::nullopt;

    TranscriptMessage result;
    result.role = *role;
    result.textContent = Text::trimWhitespaceAndNewlines(TranscriptContent::joinedTexts(*message));
    // Null when the content is a plain string, in which case the message has text but no tool
    // calls.
    if (const json* items = TranscriptContent::items(*message)) {
        for (const json& item : *items) {
            const std::string* name = TranscriptContent::stringMember(item, "name");
            if (!TranscriptContent::hasType(item, "tool_use") || !name)
                continue;
            const auto input = item.find("input");
            ToolUseEntry use;
            use.id = Uuid::random();
            use.name = *name;
            // A call whose input is missing or not an object is still listed, with an empty
            // summary.
            use.input = (input != item.end() && input->is_object()) ? summarizeInput(*input) : "";
            result.toolUses.push_back(std::move(use));
        }
    }
    // Records that only carry tool results say nothing of their own.
    if (result.textContent.empty() && result.toolUses.empty())
        return std::nullopt;
    result.id = Uuid::random();
    // A record without a string timestamp still gives a message, with the time left unset.
    if (const std::string* timestamp = TranscriptContent::stringMember(record, "timestamp")) {
        result.timestamp = IsoTimestamp::parse(*timestamp);
    }
    return result;
}

std::vector<TranscriptMessage> TranscriptParser::parseLastMessages(const std::filesystem::path& path,
                                                                   int count) {
    // The temporary FileSource lives until the full expression ends, so it outlasts the whole
    // read. The other path overloads rely on the same rule.
    return parseLastMessages(FileSource(path), count);
}

std::vector<TranscriptMessage> TranscriptParser::parseLastMessages(const ByteSource& source, int count) {
    std::vector<TranscriptMessage> messages;
    // Returns before anything is read, and keeps a negative count from turning into a huge number
    // in the cast below.
    if (count <= 0)
        return messages;
    JsonLinesReader::forEachRecordFromEnd(source, [&](const json& record) {
        if (auto message = messageFrom(record))
            messages.push_back(std::move(*message));
        // Records that give no message leave the size unchanged, so they do not use up the count.
        return messages.size() < static_cast<std::size_t>(count);
    });
    // Messages were gathered newest first; callers expect oldest first.
    std::reverse(messages.begin(), messages.end());
    return messages;
}

std::optional<std::vector<ParsedQuestion>> TranscriptParser::parseLastQuestions(
    const std::filesystem::path& path) {
    return parseLastQuestions(FileSource(path));
}

std::optional<std::vector<ParsedQuestion>> TranscriptParser::parseLastQuestions(const ByteSource& source) {
    std::optional<std::vector<ParsedQuestion>> result;
    JsonLinesReader::forEachRecordFromEnd(source, [&](const json& record) {
        if (!TranscriptContent::hasType(record, "assistant"))
            return true;
        const json* message = TranscriptContent::message(record);
        const json* items = message ? TranscriptContent::items(*message) : nullptr;
        if (!items)
            return true;
        // Items are tried in their written order, so when one record holds several question calls,
        // the first with a usable question wins.
        for (const json& item : *items) {
            const std::string* name = TranscriptContent::stringMember(item, "name");
            const auto input = item.find("input");
            // The end check must come before input->is_object(), since an end iterator may not be
            // dereferenced.
            if (!TranscriptContent::hasType(item, "tool_use") || !name || *name != "AskUserQuestion" ||
                input == item.end() || !input->is_object()) {
                continue;
            }
            std::vector<ParsedQuestion> questions = questionsOf(*input);
            // A call that yields no questions does not end the search: later items and then older
            // records are still tried.
            if (!questions.empty()) {
                result = std::move(questions);
                return false;
            }
        }
        return true;
    });
    return result;
}

std::optional<std::vector<ParsedQuestion>> TranscriptParser::parseNumberedOptions(
    const std::filesystem::path& path) {
    return parseNumberedOptions(FileSource(path));
}

std::optional<std::vector<ParsedQuestion>> TranscriptParser::parseNumberedOptions(const ByteSource& source) {
    std::optional<std::vector<ParsedQuestion>> result;
    JsonLinesReader::forEachRecordFromEnd(source, [&](const json& record) {
        if (!TranscriptContent::hasType(record, "assistant"))
            return true;
        const json* message = TranscriptContent::message(record);
        if (!message)
            return true;
        // The joined text is untrimmed, so blank space after the list counts towards the length it
        // is measured against. A message without a list passes the search on to older ones.
        std::optional<ParsedQuestion> question = numberedChoicesIn(TranscriptContent::joinedTexts(*message));
        if (!question)
            return true;
        result = std::vector<ParsedQuestion>{std::move(*question)};
        return false;
    });
    return result;
}

std::optional<std::string> TranscriptParser::claudeCodeVersion(const std::filesystem::path& path) {
    return claudeCodeVersion(FileSource(path));
}

std::optional<std::string> TranscriptParser::claudeCodeVersion(const ByteSource& source) {
    std::optional<std::string> version;
    // Records of every type are looked at here, and an empty version string is treated like a
    // missing one.
    JsonLinesReader::forEachRecordFromEnd(source, [&](const json& record) {
        const std::string* value = TranscriptContent::stringMember(record, "version");
        if (value && !value->empty())
            version = *value;
        return !version;
    });
    return version;
}

}  // namespace kestrine
