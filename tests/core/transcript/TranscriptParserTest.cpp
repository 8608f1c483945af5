/*
 * Checks what TranscriptParser gets out of a session's JSON lines: the last messages, the latest
 * questions, numbered choices in plain text, and the Claude Code version. Small builders make the
 * records, Transcript writes them to a temporary file, and the parser is given its path.
 * Throughout, a line that cannot be used costs only itself, and a search for the latest match goes
 * on to older records when a newer one does not qualify. Most tests are tables of cases, each with
 * a transcript of its own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "core/transcript/JsonLinesReader.h"
#include "core/transcript/TranscriptParser.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

using nlohmann::json;

json userPrompt(const std::string& text) {
    return {{"type", "user"},
            {"timestamp", "2025-09-03T00:47:19.293Z"},
            {"message", {{"role", "user"}, {"content", text}}}};
}

// The content is an array of one object, hence the extra pair of braces. Each reply has the
// message id msg_1, yet the tests expect one message per record: the parser does not merge records
// that share this id.
json assistantText(const std::string& text) {
    return {{"type", "assistant"},
            {"timestamp", "2025-09-03T00:47:20.100Z"},
            {"message",
             {{"id", "msg_1"}, {"role", "assistant"}, {"content", {{{"type", "text"}, {"text", text}}}}}}};
}

json assistantToolUse(const std::string& name, const json& input) {
    return {{"type", "assistant"},
            {"message",
             {{"id", "msg_1"},
              {"role", "assistant"},
              {"content", {{{"type", "tool_use"}, {"id", "toolu_1"}, {"name", name}, {"input", input}}}}}}};
}

// Names the same toolu_1 as assistantToolUse, so it reads as the answer to that call. A record
// holding only this is not counted as a message.
json toolResult(const std::string& content) {
    return {{"type", "user"},
            {"message",
             {{"role", "user"},
              {"content", {{{"type", "tool_result"}, {"tool_use_id", "toolu_1"}, {"content", content}}}}}}};
}

// Has no message at all, so the message, question and option readers have to pass over it.
json record(const std::string& type) {
    return {{"type", type}, {"uuid", "u"}};
}

json askUserQuestion(const json& questions) {
    return assistantToolUse("AskUserQuestion", {{"questions", questions}});
}

// A transcript file below a temporary home, written the way Claude Code writes it: one JSON value per
// line, each line ended by a line feed.
class Transcript {
public:
    std::filesystem::path write(const std::vector<json>& records) const {
        std::string text;
        // dump() writes a line feed inside a string as an escape, so a record stays on one line
        // whatever its text holds.
        for (const json& r : records)
            text += r.dump() + "\n";
        return writeText(text);
    }
    std::filesystem::path writeText(const std::string& text) const {
        // The path is the same on each call, so one Transcript holds one file at a time; write
        // again only when the earlier text is no longer needed.
        return home_.write(".claude/projects/p/session.jsonl", text);
    }

private:
    test::TempHome home_;
};

std::vector<std::string> texts(const std::vector<TranscriptMessage>& messages) {
    std::vector<std::string> result;
    for (const auto& m : messages)
        result.push_back(m.textContent);
    return result;
}

TEST(TranscriptParserMessages, LastCountInFileOrderSkippingOtherLines) {
    Transcript transcript;
    std::string text = "\n" + record("file-history-snapshot").dump() + "\n";
    // Even numbers are the user's and odd ones the assistant's, each followed by a record that is
    // no message.
    for (int i = 0; i < 30; ++i) {
        const json message = i % 2 == 0 ? userPrompt("message " + std::to_string(i))
                                        : assistantText("message " + std::to_string(i));
        text += message.dump() + "\n" + record("progress").dump() + "\n";
        // This noise follows message 25 and so lies within the last ten, 20 to 29. If any of it
        // counted as a message, or ended the search, the list would not start at 20.
        if (i == 25)
            text += "{broken json\n[1,2]\n\"a string\"\n\n\n" + record("summary").dump() + "\r\n";
    }
    const auto path = transcript.writeText(text);

    std::vector<std::string> expected;
    for (int i = 20; i < 30; ++i)
        expected.push_back("message " + std::to_string(i));
    const auto last = TranscriptParser::parseLastMessages(path, 10);
    EXPECT_EQ(texts(last), expected);
    EXPECT_EQ(last.front().role, "user");
    EXPECT_EQ(last.back().role, "assistant");
    EXPECT_NE(last[0].id, last[1].id);

    // Asking for more than there are gives them all; a count of 0, an empty file and a missing
    // file each give an empty list.
    EXPECT_EQ(TranscriptParser::parseLastMessages(path, 100).size(), 30u);
    EXPECT_TRUE(TranscriptParser::parseLastMessages(path, 0).empty());
    EXPECT_TRUE(TranscriptParser::parseLastMessages(transcript.writeText(""), 10).empty());
    EXPECT_TRUE(TranscriptParser::parseLastMessages("/nonexistent/session.jsonl", 10).empty());
}

TEST(TranscriptParserMessages, RecordAndContentFiltering) {
    // When kept is false the line must give no message, and the fields after it are not looked at.
    struct Case {
        const char* name;
        std::string line;
        bool kept;
        std::string role = "";
        std::string text = "";
        std::vector<std::pair<std::string, std::string>> toolUses = {};
    };
    // Damage counts differently by place: a text item whose text is a number is ignored and its
    // neighbours stay, but an item that is no object drops the whole message, even with good text
    // before it. A nameless tool use is skipped, which here leaves nothing to keep. The role comes
    // from the message, not from the record's type.
    const Case cases[] = {
        {"string content is trimmed", userPrompt(" \n hello\u3000\n").dump(), true, "user", "hello"},
        {"only a tool result", toolResult("file contents").dump(), false},
        {"only a tool use",
         assistantToolUse("Bash", {{"command", "ls"}}).dump(),
         true,
         "assistant",
         "",
         {{"Bash", "command: ls"}}},
        {"texts joined, other items ignored",
         R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"a"},)"
         R"({"type":"thinking","thinking":"hm"},{"type":"text","text":"b"},{"type":"text","text":7}]}})",
         true, "assistant", "a\nb"},
        {"tool use without a name is skipped",
         R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","input":{}}]}})",
         false},
        {"tool use whose input is no object",
         R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","name":"X","input":[1]}]}})",
         true,
         "assistant",
         "",
         {{"X", ""}}},
        {"content array holding a non-object",
         R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"a"},"b"]}})",
         false},
        {"content of another kind", R"({"type":"user","message":{"role":"user","content":12}})", false},
        {"blank text only", R"({"type":"user","message":{"role":"user","content":" \n\t "}})", false},
        {"no role", R"({"type":"user","message":{"content":"hi"}})", false},
        {"message not an object", R"({"type":"user","message":"hi"})", false},
        {"another record kind", R"({"type":"system","message":{"role":"user","content":"hi"}})", false},
        {"role taken from the message", R"({"type":"user","message":{"role":"assistant","content":"hi"}})",
         true, "assistant", "hi"},
    };
    for (const Case& c : cases) {
        Transcript transcript;
        const auto messages = TranscriptParser::parseLastMessages(transcript.writeText(c.line + "\n"), 10);
        // Stops the test on a wrong count, so messages[0] is read only where it exists.
        ASSERT_EQ(messages.size(), c.kept ? 1u : 0u) << c.name;
        if (!c.kept)
            continue;
        EXPECT_EQ(messages[0].role, c.role) << c.name;
        EXPECT_EQ(messages[0].textContent, c.text) << c.name;
        std::vector<std::pair<std::string, std::string>> uses;
        for (const auto& use : messages[0].toolUses)
            uses.emplace_back(use.name, use.input);
        EXPECT_EQ(uses, c.toolUses) << c.name;
    }
}

TEST(TranscriptParserMessages, ToolInputSummaries) {
    // Each é is two bytes, so this is 101 characters in 202 bytes. The cut after 100 characters
    // falls at byte 200, which is why the expected summary takes substr(0, 200); a cut after 100
    // bytes would leave only 50 of them.
    const std::string e101 = [] {
        std::string s;
        for (int i = 0; i < 101; ++i)
            s += "\xC3\xA9";  // é
        return s;
    }();
    struct Case {
        const char* name;
        json input;
        std::string summary;
    };
    // A summary has one line for each of the first three keys, sorted by byte value, so B (0x42)
    // comes before a (0x61). Strings appear without quotes and other values as JSON. The limit of
    // 100 characters applies to each value, not to its key or to the whole summary.
    const Case cases[] = {
        {"three members in key order",
         {{"timeout", 120000}, {"description", "List files"}, {"command", "ls -la"}},
         "command: ls -la\ndescription: List files\ntimeout: 120000"},
        {"only the first three keys",
         {{"e", "5"}, {"d", "4"}, {"c", "3"}, {"b", "2"}, {"a", "1"}},
         "a: 1\nb: 2\nc: 3"},
        {"upper case before lower case", {{"b", "x"}, {"B", "y"}, {"a", "z"}}, "B: y\na: z\nb: x"},
        {"long value cut at 100 characters",
         {{"plan", std::string(250, 'p')}},
         "plan: " + std::string(100, 'p') + "..."},
        {"100 characters kept whole", {{"plan", std::string(100, 'p')}}, "plan: " + std::string(100, 'p')},
        {"cut between characters, not bytes", {{"t", e101}}, "t: " + e101.substr(0, 200) + "..."},
        {"other values as compact JSON",
         {{"a", true}, {"b", {1, "x"}}, {"c", {{"k", nullptr}}}},
         "a: true\nb: [1,\"x\"]\nc: {\"k\":null}"},
        {"no arguments", json::object(), ""},
    };
    for (const Case& c : cases) {
        Transcript transcript;
        const auto messages =
            TranscriptParser::parseLastMessages(transcript.write({assistantToolUse("T", c.input)}), 1);
        ASSERT_EQ(messages.size(), 1u) << c.name;
        ASSERT_EQ(messages[0].toolUses.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].toolUses[0].input, c.summary) << c.name;
    }
}

// Summaries, copies and writers recurse once per level: a record nested deeper than any real one is
// skipped like a line that is not JSON, while reasonable nesting is summarised as usual.
TEST(TranscriptParserMessages, ARecordNestedTooDeepIsSkipped) {
    // The brackets sit inside five levels of the record itself: the record, its message, the
    // content array, the tool use and its input.
    const auto nested = [](int depth) {
        return R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","name":"T",)"
               R"("input":{"a":)" +
               std::string(depth, '[') + std::string(depth, ']') + "}}]}}\n";
    };
    Transcript transcript;
    const auto path = transcript.writeText(userPrompt("before").dump() + "\n" + nested(400) + nested(60000));
    const auto messages = TranscriptParser::parseLastMessages(path, 10);
    // The prompt and the record with 400 levels remain; the one with 60,000 is gone. The value
    // kept is 800 brackets long as JSON, so its summary shows the first 100 and an ellipsis.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].textContent, "before");
    EXPECT_EQ(messages[1].toolUses.at(0).input, "a: " + std::string(100, '[') + "...");
}

// A byte that is not UTF-8 costs its own line only: the transcript around it is still read, for the
// conversation as for the questions.
TEST(TranscriptParserMessages, ALineWithAByteThatIsNotUtf8IsSkippedAlone) {
    Transcript transcript;
    // In UTF-8, 0xE9 opens a character of three bytes, and the space after it cannot continue one.
    // The byte needs an ordinary literal between the raw ones, as a raw literal would keep the
    // backslash and digits as text.
    const std::string bad = R"({"type":"user","message":{"role":"user","content":"caf)"
                            "\xE9"
                            R"( au lait"}})";
    const json ask =
        askUserQuestion({{{"question", "Which?"}, {"options", {{{"label", "A"}}, {{"label", "B"}}}}}});
    // The bad line comes after the question call, so the search for the latest questions has to
    // get past it.
    const auto path = transcript.writeText(userPrompt("before").dump() + "\n" + ask.dump() + "\n" + bad +
                                           "\n" + assistantText("after").dump() + "\n");
    // The empty text in the middle is the question call: a message with a tool use and no words.
    EXPECT_EQ(texts(TranscriptParser::parseLastMessages(path, 10)),
              (std::vector<std::string>{"before", "", "after"}));
    const auto questions = TranscriptParser::parseLastQuestions(path);
    ASSERT_TRUE(questions.has_value());
    ASSERT_EQ(questions->size(), 1u);
    EXPECT_EQ(questions->front().question, "Which?");
}

TEST(TranscriptParserMessages, TimestampNeedsFractionalSeconds) {
    Transcript transcript;
    json withFraction = userPrompt("first");
    json without = userPrompt("second");
    without["timestamp"] = "2025-09-03T00:47:19Z";
    json notAString = userPrompt("third");
    // This is the same second, 00:47:19 on 3 September 2025, counted from 1970. It is still not
    // taken, because only a string is read as a time.
    notAString["timestamp"] = 1756860439;
    const auto messages =
        TranscriptParser::parseLastMessages(transcript.write({withFraction, without, notAString}), 10);
    // A timestamp that cannot be read leaves the message in place, just without a time.
    ASSERT_EQ(messages.size(), 3u);
    using namespace std::chrono;
    EXPECT_EQ(messages[0].timestamp, TimePoint{sys_days{year{2025} / 9 / 3} + hours{0} + minutes{47} +
                                               seconds{19} + milliseconds{293}});
    EXPECT_FALSE(messages[1].timestamp.has_value());
    EXPECT_FALSE(messages[2].timestamp.has_value());
}

json question(const std::string& text, const json& options) {
    return {{"question", text}, {"header", "Pick"}, {"multiSelect", true}, {"options", options}};
}

TEST(TranscriptParserQuestions, BuildsQuestionsWithDefaults) {
    Transcript transcript;
    // Three of the four entries come through, since one without question text is dropped. A wrong
    // type counts as missing: description 3 becomes empty text and multiSelect "yes" becomes
    // false.
    const json questions = {
        {{"question", "Which colour?"},
         {"options", {{{"label", "A"}, {"description", "first"}, {"markdown", "x"}}, {{"description", 3}}}}},
        {{"header", 5}},  // no question text: skipped
        {{"question", "Anything else?"}, {"header", "More"}, {"multiSelect", true}},
        {{"question", "Sure?"}, {"multiSelect", "yes"}, {"options", {{{"label", 1}}, "not an object"}}},
    };
    // The tool result after the call does not matter: questions already answered are still
    // returned.
    const auto parsed = TranscriptParser::parseLastQuestions(
        transcript.write({userPrompt("go"), askUserQuestion(questions), toolResult("answered")}));
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 3u);

    const ParsedQuestion& first = (*parsed)[0];
    EXPECT_EQ(first.header, "");
    EXPECT_EQ(first.question, "Which colour?");
    EXPECT_FALSE(first.multiSelect);
    ASSERT_EQ(first.options.size(), 2u);
    EXPECT_EQ(first.options[0].index, 1);
    EXPECT_EQ(first.options[0].label, "A");
    EXPECT_EQ(first.options[0].description, "first");
    // Numbering starts at 1 and follows the position in the list; a missing label is made from
    // that number, here "Option 2".
    EXPECT_EQ(first.options[1].index, 2);
    EXPECT_EQ(first.options[1].label, "Option 2");
    EXPECT_EQ(first.options[1].description, "");
    EXPECT_NE(first.options[0].id, first.options[1].id);

    EXPECT_EQ((*parsed)[1].header, "More");
    EXPECT_TRUE((*parsed)[1].multiSelect);
    EXPECT_TRUE((*parsed)[1].options.empty());
    EXPECT_FALSE((*parsed)[2].multiSelect);
    EXPECT_TRUE((*parsed)[2].options.empty());  // options that are not all objects count as none
}

TEST(TranscriptParserQuestions, FindsTheLatestCallThatYieldsQuestions) {
    // json::array keeps a single question as a list of one. Plain braces around one json value can
    // be taken as a copy of that value instead.
    const json older = askUserQuestion(json::array({question("Old?", {{{"label", "x"}}})}));
    const json newer = askUserQuestion(json::array({question("New?", {{{"label", "y"}}})}));
    // A proper call whose only entry has no question text. It yields nothing, so the search moves
    // on to the older call.
    const json noQuestions = askUserQuestion(json::array({{{"header", "no text"}}}));
    json twoCalls = assistantText("text first");
    // Puts the call from newer behind the text in the same message, so looking only at the first
    // content item would miss it.
    twoCalls["message"]["content"].push_back(newer["message"]["content"][0]);
    struct Case {
        const char* name;
        std::vector<json> records;
        std::optional<std::string> question;
    };
    const std::vector<Case> cases = {
        {"latest of two", {older, newer, toolResult("r")}, "New?"},
        {"latest assistant line has none", {older, assistantText("Done."), userPrompt("thanks")}, "Old?"},
        {"call without questions passed over", {older, noQuestions}, "Old?"},
        {"call after a text item", {twoCalls}, "New?"},
        {"other tools are not questions",
         {assistantToolUse("Bash", {{"questions", {question("Q?", json::array())}}})},
         std::nullopt},
        {"none at all", {userPrompt("hi"), assistantText("Which one?")}, std::nullopt},
    };
    for (const Case& c : cases) {
        Transcript transcript;
        const auto parsed = TranscriptParser::parseLastQuestions(transcript.write(c.records));
        // Checked before front() is used below, as an empty optional has no first question.
        ASSERT_EQ(parsed.has_value(), c.question.has_value()) << c.name;
        if (c.question) {
            EXPECT_EQ(parsed->front().question, *c.question) << c.name;
        }
    }
    EXPECT_FALSE(TranscriptParser::parseLastQuestions("/nonexistent/session.jsonl").has_value());
}

TEST(TranscriptParserNumberedOptions, QualifyingMessages) {
    const std::string long121(121, 'x'), long120(120, 'y');
    // One emoji is four bytes, one code point and two UTF-16 code units, so the cases below give
    // different results for each way of counting. substr(0, 8) there takes exactly two emoji.
    std::string emoji10;
    for (int i = 0; i < 10; ++i)
        emoji10 += "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 code units
    using Options = std::vector<std::pair<std::int64_t, std::string>>;
    struct Case {
        const char* name;
        std::string text;
        std::optional<Options> options;
    };
    // A message qualifies with a question mark before the list, at least two usable choices, and a
    // list that ends after seven tenths of the text. With the long paragraph the list ends at unit
    // 20 of 221, far too early. Unusable choices are dropped one by one: losing the label of 121
    // characters leaves a single choice, so that message fails, while the number beyond 64 bits
    // still leaves two.
    const Case cases[] = {
        {"question then list", "Which approach do you prefer?\n\n1. Refactor first\n2. Fix the bug only",
         Options{{1, "Refactor first"}, {2, "Fix the bug only"}}},
        {"no question mark before the list", "Here is the plan.\n1. Refactor first\n2. Fix the bug only",
         std::nullopt},
        {"question mark only inside the list", "Steps:\n1. Why?\n2. How?", std::nullopt},
        {"list followed by a long paragraph", "Which one?\n1. A\n2. B\n" + std::string(200, 'z'),
         std::nullopt},
        {"a single choice", "Which one?\n1. A", std::nullopt},
        {"highlighted choice", "Pick one?\n\xE2\x9D\xAF 1. Yes\n  2. No", Options{{1, "Yes"}, {2, "No"}}},
        {"numbers as written", "Pick?\n3. c\n3. c again\n10. j",
         Options{{3, "c"}, {3, "c again"}, {10, "j"}}},
        {"a closing parenthesis is no marker", "Pick?\n1) a\n2) b", std::nullopt},
        {"label of 121 characters dropped", "Pick?\n1. " + long121 + "\n2. ok", std::nullopt},
        {"label of 120 characters kept", "Pick?\n1. " + long120 + "\n2. ok",
         Options{{1, long120}, {2, "ok"}}},
        {"number beyond 64 bits dropped", "Pick?\n1. a\n99999999999999999999. b\n2. c",
         Options{{1, "a"}, {2, "c"}}},
        {"digits of another script dropped", "Pick?\n1. a\n\xD9\xA2. b\n2. c", Options{{1, "a"}, {2, "c"}}},
        {"labels trimmed of Unicode spaces",
         "Pick?\n\xC2\xA0"
         "1.\xE3\x80\x80"
         "Alpha\xC2\xA0\t\n2. Beta\xE2\x80\x83",
         Options{{1, "Alpha"}, {2, "Beta"}}},
        {"carriage returns end lines", "Pick?\r\n1. A\r\n2. B\r\n", Options{{1, "A"}, {2, "B"}}},
        // 36 of 48 UTF-16 code units (33 is seven tenths); counted in code points it would be 26 of 38.
        {"emoji count twice before the list", "Which?" + emoji10 + "\n1. A\n2. B\n" + std::string(11, '.'),
         Options{{1, "A"}, {2, "B"}}},
        // 16 of 21 UTF-16 code units (14 is seven tenths); counted in bytes it would be 16 of 25.
        {"emoji count twice after the list", "Which?\n1. A\n2. B\n" + emoji10.substr(0, 8),
         Options{{1, "A"}, {2, "B"}}},
        // The list ends at 15 of 21 UTF-16 code units, just after seven tenths (14)...
        {"ending just after seven tenths", "Pick?\n1. A\n2. B\n" + std::string(5, '.'),
         Options{{1, "A"}, {2, "B"}}},
        // ...and at 15 of 22, exactly seven tenths.
        {"ending at seven tenths is too early", "Pick?\n1. A\n2. B\n" + std::string(6, '.'), std::nullopt},
    };
    for (const Case& c : cases) {
        Transcript transcript;
        const auto parsed = TranscriptParser::parseNumberedOptions(transcript.write({assistantText(c.text)}));
        ASSERT_EQ(parsed.has_value(), c.options.has_value()) << c.name;
        if (!parsed)
            continue;
        // The choices always come as one question with empty header and text; the words before the
        // list are not copied into it.
        ASSERT_EQ(parsed->size(), 1u);
        const ParsedQuestion& q = parsed->front();
        EXPECT_EQ(q.header, "");
        EXPECT_EQ(q.question, "");
        EXPECT_FALSE(q.multiSelect);
        Options options;
        for (const auto& o : q.options) {
            // Index and label are compared as pairs, in order, so a list numbered 3, 3, 10 must
            // keep its duplicate and its gap.
            options.emplace_back(o.index, o.label);
            EXPECT_EQ(o.description, "");
        }
        EXPECT_EQ(options, *c.options) << c.name;
    }
}

TEST(TranscriptParserNumberedOptions, LatestQualifyingAssistantMessage) {
    const json older = assistantText("Old?\n1. a\n2. b");
    const json newer = assistantText("New?\n1. c\n2. d");
    // Neither text qualifies alone: the first has no list and the second no question mark. Joined
    // by a line feed they read "Which?", "1. e", "2. f".
    json split = assistantText("Which?");
    split["message"]["content"].push_back({{"type", "text"}, {"text", "1. e\n2. f"}});
    // Has neither a role nor a content array. The options are found all the same, by the record's
    // type, although parseLastMessages drops a message without a role.
    json stringContent = {{"type", "assistant"}, {"message", {{"content", "Str?\n1. g\n2. h"}}}};
    struct Case {
        const char* name;
        std::vector<json> records;
        std::optional<std::string> firstLabel;
    };
    const std::vector<Case> cases = {
        {"latest of two", {older, newer}, "c"},
        {"non-qualifying latest passed over",
         {older, assistantText("Done."), assistantToolUse("Bash", json::object())},
         "a"},
        {"user records are never read", {older, userPrompt("Mine?\n1. x\n2. y")}, "a"},
        {"texts of one message joined", {split}, "e"},
        {"string content", {stringContent}, "g"},
        {"none", {userPrompt("Q?\n1. a\n2. b"), assistantText("ok")}, std::nullopt},
    };
    for (const Case& c : cases) {
        Transcript transcript;
        const auto parsed = TranscriptParser::parseNumberedOptions(transcript.write(c.records));
        ASSERT_EQ(parsed.has_value(), c.firstLabel.has_value()) << c.name;
        if (c.firstLabel) {
            EXPECT_EQ(parsed->front().options.front().label, *c.firstLabel) << c.name;
        }
    }
    EXPECT_FALSE(TranscriptParser::parseNumberedOptions("/nonexistent/session.jsonl").has_value());
}

// A transcript of several megabytes whose lines of 80,000 characters straddle the reader's chunks.
TEST(TranscriptParserLargeFile, ReadsAcrossLongLines) {
    // The only question call is the very first record, so finding it means searching through the
    // whole file.
    std::vector<json> records = {askUserQuestion(json::array({question("Early?", {{{"label", "x"}}})}))};
    for (int turn = 0; turn < 60; ++turn) {
        records.push_back(userPrompt("prompt " + std::to_string(turn)));
        records.push_back(assistantText("reply " + std::to_string(turn)));
        records.push_back(
            assistantToolUse("Read", {{"file_path", "/src/file" + std::to_string(turn) + ".cpp"}}));
        // Sixty results of 80,000 letters make about 4.8 million bytes. The letter changes with
        // each turn and starts again at a after 26.
        records.push_back(toolResult(std::string(80'000, static_cast<char>('a' + turn % 26))));
        records.push_back(record("progress"));
    }
    records.push_back(assistantText("Shall I go on?\n1. Yes\n2. No"));
    Transcript transcript;
    const auto path = transcript.write(records);
    ASSERT_GT(std::filesystem::file_size(path), 4'000'000u);

    // A turn counts for three messages: prompt, reply and tool use; the result and the progress
    // record do not count. The last ten are therefore the closing question and the nine messages
    // of turns 57 to 59, which puts prompt 57 first and the tool use of turn 59 at index 8.
    const auto messages = TranscriptParser::parseLastMessages(path, 10);
    ASSERT_EQ(messages.size(), 10u);
    EXPECT_EQ(messages[0].textContent, "prompt 57");
    EXPECT_EQ(messages[8].toolUses.at(0).input, "file_path: /src/file59.cpp");
    EXPECT_EQ(messages[9].textContent, "Shall I go on?\n1. Yes\n2. No");

    const auto questions = TranscriptParser::parseLastQuestions(path);
    ASSERT_TRUE(questions.has_value());
    EXPECT_EQ(questions->front().question, "Early?");

    const auto numbered = TranscriptParser::parseNumberedOptions(path);
    ASSERT_TRUE(numbered.has_value());
    EXPECT_EQ(numbered->front().options.size(), 2u);
}

// What one line may cost is capped: a line longer than the cap is skipped whole (even a valid record),
// the lines around it are read as usual.
TEST(TranscriptParserLargeFile, ALineLongerThanTheCapIsSkipped) {
    const std::size_t cap = JsonLinesReader::maximumLineBytes;
    const std::string wrapper = userPrompt("").dump();
    // Fills the prompt until the whole line, without its line feed, has the wanted length. An x
    // needs no escaping and so adds exactly one byte. bytes must not be below wrapper.size(), as
    // the subtraction is unsigned and would wrap round.
    const auto promptOfLength = [&](std::size_t bytes) {
        return userPrompt(std::string(bytes - wrapper.size(), 'x')).dump();
    };
    ASSERT_EQ(promptOfLength(cap).size(), cap);
    Transcript transcript;
    // A line of exactly the cap is still read; one byte more and it is skipped.
    const auto path = transcript.writeText(userPrompt("first").dump() + "\n" + promptOfLength(cap) + "\n" +
                                           promptOfLength(cap + 1) + "\n" + userPrompt("last").dump() + "\n");
    const auto messages = TranscriptParser::parseLastMessages(path, 10);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].textContent, "first");
    EXPECT_EQ(messages[1].textContent.size(), cap - wrapper.size());
    EXPECT_EQ(messages[2].textContent, "last");

    // A file with no line break at all gives nothing.
    const auto unbroken = transcript.writeText(promptOfLength(cap + 100000));
    EXPECT_TRUE(TranscriptParser::parseLastMessages(unbroken, 10).empty());
}

TEST(TranscriptParserVersion, ARealSessionNamesItsClaudeCode) {
    // A plan session recorded with Claude Code 2.1.347 (folders renamed): its last records (cost,
    // mode, last prompt) carry no version, the conversation's records do.
    const std::filesystem::path fixture =
        std::filesystem::path(KESTRINE_TRANSCRIPT_FIXTURES) / "plan-session-2.1.347.jsonl";
    // Fails here when the fixture is missing, rather than below, where it would look like a
    // session without a version.
    ASSERT_TRUE(std::filesystem::exists(fixture));
    EXPECT_EQ(TranscriptParser::claudeCodeVersion(fixture), "2.1.347");
}

TEST(TranscriptParserVersion, TheLatestRecordThatCarriesOneWins) {
    // The version is passed as json, not as a string, so the cases can also store null or a
    // number. The record is a copy, so the caller's stays as it was.
    auto withVersion = [](json record, json version) {
        record["version"] = std::move(version);
        return record;
    };
    struct Case {
        const char* name;
        std::vector<json> records;
        std::optional<std::string> version;
    };
    // A record without a usable version does not reset the answer: after cost-state, or after
    // three records with an empty, null or numeric version, the last proper string still counts.
    const Case cases[] = {
        {"resumed with a newer Claude Code",
         {withVersion(userPrompt("a"), "2.1.100"), withVersion(assistantText("b"), "2.1.347"),
          record("cost-state")},
         "2.1.347"},
        {"empty, null and non-string versions are passed over",
         {withVersion(userPrompt("a"), "2.1.63"), withVersion(assistantText("b"), ""),
          withVersion(record("system"), nullptr), withVersion(record("system"), 2.1)},
         "2.1.63"},
        {"no record has one", {userPrompt("a"), assistantText("b")}, std::nullopt},
        {"nothing but other lines", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        Transcript transcript;
        EXPECT_EQ(TranscriptParser::claudeCodeVersion(transcript.write(c.records)), c.version) << c.name;
    }
    Transcript damaged;
    // The torn line does contain a version, but it is not complete JSON, so 9.9 must not be picked
    // out of it.
    EXPECT_EQ(TranscriptParser::claudeCodeVersion(damaged.writeText(
                  withVersion(userPrompt("a"), "2.1.80").dump() + "\n{\"version\": \"9.9\n")),
              "2.1.80")
        << "a torn last line is skipped";
    EXPECT_EQ(TranscriptParser::claudeCodeVersion("/nonexistent/session.jsonl"), std::nullopt);
}

}  // namespace
}  // namespace kestrine
