/*
 * Checks two ways of answering the same three questions about a JSON Lines transcript: the last
 * user prompt, the last assistant message and whether a question is pending. TranscriptProbes is
 * compared with expected values written by hand; TranscriptIndex, which remembers what it read
 * between calls, is then compared with the probes through fullRead. The index tests therefore
 * share a pattern: ask once so that the index has something to remember, change the file, and ask
 * the same index again. Each test works on files in its own TempHome.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/transcript/JsonLinesReader.h"
#include "core/transcript/TranscriptIndex.h"
#include "core/transcript/TranscriptProbes.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

// Small record builders in the shape Claude Code writes.
std::string user(const std::string& contentJson) {
    // The content goes in as raw JSON, so the caller brings the quotes or brackets: user(R"("fix
    // it")") gives string content, user("[" + text("x") + "]") an array. The line feed at the end
    // completes the record.
    return R"({"type":"user","message":{"role":"user","content":)" + contentJson + "}}\n";
}
std::string assistant(const std::string& contentJson) {
    return R"({"type":"assistant","message":{"role":"assistant","content":)" + contentJson + "}}\n";
}
std::string text(const std::string& t) {
    // Nothing is escaped here: a quote or backslash in the text would have to arrive already
    // escaped for JSON.
    return R"({"type":"text","text":")" + t + "\"}";
}
// Lines that must not affect any answer: two valid records of other types, one line that is not
// JSON and one empty line.
const std::string noise = R"({"type":"progress","data":{}})"
                          "\n"
                          R"({"type":"file-history-snapshot"})"
                          "\n"
                          "not json\n\n";

struct ProbeCase {
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits or underscores.
    const char* name;
    std::string transcript;
    // nullopt stands for no prompt found; for the assistant message below, the empty string does.
    std::optional<std::string> lastUserPrompt;
    std::string lastAssistantMessage;
    bool pendingQuestion;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ProbeCase& c, std::ostream* out) {
    *out << c.name;
}

// Both TEST_P bodies run for each ProbeCase, so a case added to the list is also tried with an
// append at each of its byte positions.
class TranscriptProbesTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(TranscriptProbesTest, AnswersFromTheLatestQualifyingRecord) {
    test::TempHome home;
    const ProbeCase& c = GetParam();
    const std::string path = home.write("t.jsonl", c.transcript).string();
    EXPECT_EQ(TranscriptProbes::lastUserPrompt(path), c.lastUserPrompt);
    EXPECT_EQ(TranscriptProbes::lastAssistantMessage(path), c.lastAssistantMessage);
    EXPECT_EQ(TranscriptProbes::transcriptHasPendingQuestion(path), c.pendingQuestion);
}

void append(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the caller reads it.
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// What the probes answer, read whole from the end.
TranscriptSummary fullRead(const std::string& path) {
    // The values are matched to the summary's fields by position, and each probe opens the path
    // separately, so the file must not change in between.
    return {TranscriptProbes::lastUserPrompt(path), TranscriptProbes::lastAssistantMessage(path),
            TranscriptProbes::transcriptHasPendingQuestion(path)};
}

// The index, asked once the file holds a first part and again after the rest was appended, answers
// as a whole read does both times: wherever the cut falls, inside a record or between records.
TEST_P(TranscriptProbesTest, TheIndexAgreesWithAWholeReadWhereverAnAppendSplitsTheFile) {
    test::TempHome home;
    const std::string& transcript = GetParam().transcript;
    // Both ends are included: cut 0 starts from an empty file, and a cut at the full size appends
    // nothing.
    for (std::size_t cut = 0; cut <= transcript.size(); ++cut) {
        // A new index for each cut, so that nothing remembered from the previous split can supply
        // the answer.
        TranscriptIndex index;
        const std::string path = home.write("t.jsonl", transcript.substr(0, cut)).string();
        ASSERT_EQ(index.summary(path), fullRead(path)) << "first part of " << cut << " bytes";
        append(path, transcript.substr(cut));
        ASSERT_EQ(index.summary(path), fullRead(path)) << "after the rest, cut at " << cut;
        // Nothing was appended since the last question, so this one must be answered from what the
        // index kept.
        EXPECT_EQ(index.summary(path), fullRead(path)) << "asked again, cut at " << cut;
    }
}

// The three answers are found independently, possibly in different records. A tool-only reply is
// passed over for the message, so "Earlier words" remains the answer. The pending question is
// decided by the latest assistant record: its last text item must end in a question mark once
// trimmed, or it must call AskUserQuestion. So "Really?" followed by "Done." gives false, and so
// does the string content "plain string?", although it is returned as the message.
INSTANTIATE_TEST_SUITE_P(
    Transcripts, TranscriptProbesTest,
    ::testing::Values(
        ProbeCase{"Empty", "", std::nullopt, "", false},
        ProbeCase{"OnlyOtherRecords", noise, std::nullopt, "", false},
        ProbeCase{"ToolResultAfterTypedPrompt",
                  user(R"("fix it")") + assistant("[" + text("Running") + "]") +
                      user(R"([{"type":"tool_result","content":"ok"}])") + noise,
                  "fix it", "Running", false},
        ProbeCase{
            "InterruptionMarkerPassedOver",
            user("[" + text("real prompt") + "]") + user("[" + text("[Request interrupted by user]") + "]"),
            "real prompt", "", false},
        ProbeCase{"StringContentTrimmed", user(R"("  \n word \n ")"), "word", "", false},
        ProbeCase{"TextsJoinedWithLineFeed", assistant("[" + text("one") + "," + text("two") + "]"),
                  std::nullopt, "one\ntwo", false},
        ProbeCase{"ToolOnlyReplyPassedOverForText",
                  assistant("[" + text("Earlier words") + "]") +
                      assistant(R"([{"type":"tool_use","name":"Read","input":{}}])"),
                  std::nullopt, "Earlier words", false},
        ProbeCase{"AskUserQuestionIsPendingWhateverTheText",
                  assistant("[" + text("Let me ask.") +
                            R"(,{"type":"tool_use","name":"AskUserQuestion","input":{}}])"),
                  std::nullopt, "Let me ask.", true},
        ProbeCase{"QuestionWithTrailingSpaces", assistant("[" + text("Shall I go on?   ") + "]"),
                  std::nullopt, "Shall I go on?", true},
        ProbeCase{"OnlyTheLastTextItemCounts", assistant("[" + text("Really?") + "," + text("Done.") + "]"),
                  std::nullopt, "Really?\nDone.", false},
        ProbeCase{"UserRecordsAfterTheQuestionDoNotMatter",
                  assistant("[" + text("Which file?") + "]") + user(R"([{"type":"tool_result"}])") + noise,
                  std::nullopt, "Which file?", true},
        ProbeCase{"LatestAssistantWithoutArrayContentDecidesFalse",
                  assistant("[" + text("Which?") + "]") + assistant(R"("plain string?")"), std::nullopt,
                  "plain string?", false},
        ProbeCase{"InvalidUtf8LineSkipped",
                  assistant("[" + text("Good?") + "]") + "{\"type\":\"assistant\xff\"}\n", std::nullopt,
                  "Good?", true},
        ProbeCase{"NoTrailingLineFeed", "{\"type\":\"user\",\"message\":{\"content\":\"last\"}}", "last", "",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranscriptProbes, MissingFilesAndEmptyPathsGiveEmptyAnswers) {
    // An empty path, a missing file and a directory.
    for (const std::string path : {"", "/nonexistent/kestrine/t.jsonl", "/"}) {
        EXPECT_EQ(TranscriptProbes::lastUserPrompt(path), std::nullopt);
        EXPECT_EQ(TranscriptProbes::lastAssistantMessage(path), "");
        EXPECT_FALSE(TranscriptProbes::transcriptHasPendingQuestion(path));
    }
}

TEST(TranscriptProbes, AFifoGivesEmptyAnswersWithoutWaitingForAWriter) {
    test::TempHome home;
    const std::string fifo = (home.path() / "t.jsonl").string();
    // Opening a FIFO for reading normally blocks until a writer opens it, and none ever does here:
    // a probe that waited would hang the test, not fail an expectation.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(TranscriptProbes::lastUserPrompt(fifo), std::nullopt);
    EXPECT_EQ(TranscriptProbes::lastAssistantMessage(fifo), "");
    EXPECT_FALSE(TranscriptProbes::transcriptHasPendingQuestion(fifo));
}

TEST(TranscriptProbes, LongLinesAcrossReadChunksAreReassembled) {
    test::TempHome home;
    // Used in both the first and the last record, so a reader coming from the end must get past
    // one line of over 200000 bytes and then piece together another.
    const std::string big(200000, 'x');
    const std::string path =
        home.write("t.jsonl", user("\"" + big + "\"") + assistant(R"([{"type":"tool_use","name":"Read"}])") +
                                  user(R"([{"type":"tool_result","content":")" + big + "\"}]"))
            .string();
    EXPECT_EQ(TranscriptProbes::lastUserPrompt(path), big);
}

TEST(TranscriptIndex, ARealSessionWrittenRecordByRecordIsAnsweredAsAWholeRead) {
    test::TempHome home;
    std::ifstream fixture(std::string(KESTRINE_TRANSCRIPT_FIXTURES) + "/plan-session-2.1.347.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(fixture, line);)
        lines.push_back(line + "\n");
    // Also catches a fixture that could not be opened, which would leave no lines and let the loop
    // below pass without checking anything.
    ASSERT_GT(lines.size(), 10u);
    const std::string path = home.write("t.jsonl", "").string();
    TranscriptIndex index;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        append(path, lines[n]);
        ASSERT_EQ(index.summary(path), fullRead(path)) << "after line " << n + 1;
    }
    // Keeps the test from passing merely because both readings found nothing.
    EXPECT_TRUE(index.summary(path).lastUserPrompt.has_value());
}

TEST(TranscriptIndex, ALaterQuestionReadsOnlyTheBytesAppendedSinceTheLastOne) {
    test::TempHome home;
    const std::string path =
        home.write("t.jsonl", user(R"("first")") + assistant("[" + text("Which?") + "]")).string();
    TranscriptIndex index;
    ASSERT_EQ(index.summary(path).lastUserPrompt, "first");
    // The bytes already read are overwritten in place (same size, ending in a line feed): a reader
    // that went over them again would lose the prompt and the question.
    const auto size = std::filesystem::file_size(path);
    {
        // Opening with in and out together does not truncate, so the file keeps its size and its
        // identity.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file << std::string(size - 1, ' ') << '\n';
    }
    // A record that changes no answer, but makes the file grow so that the index has something new
    // to read.
    append(path, R"({"type":"progress"})"
                 "\n");
    const TranscriptSummary summary = index.summary(path);
    EXPECT_EQ(summary.lastUserPrompt, "first");
    EXPECT_EQ(summary.lastAssistantMessage, "Which?");
    EXPECT_TRUE(summary.pendingQuestion);
    EXPECT_EQ(fullRead(path), TranscriptSummary{}) << "the overwrite did erase what a whole read sees";
}

TEST(TranscriptIndex, AFileTruncatedShrunkOrReplacedIsReadAnew) {
    test::TempHome home;
    const std::string long1 =
        user(R"("a long first prompt, long enough to be cut")") + assistant("[" + text("Sure?") + "]");
    struct Change {
        const char* name;
        std::function<void(const std::string& path)> apply;
    };
    const std::vector<Change> changes = {
        {"truncated to nothing", [](const std::string& path) { std::ofstream(path, std::ios::trunc); }},
        {"truncated and rewritten longer in place",
         [&](const std::string& path) {
             // The result is larger than the original, so its size alone looks like an append.
             std::ofstream(path, std::ios::trunc) << user(R"("x")") + long1 + user(R"("y")");
         }},
        {"shrunk to a shorter transcript",
         [](const std::string& path) {
             std::filesystem::resize_file(path, 0);
             append(path, user(R"("short")"));
         }},
        {"replaced by another file (new inode) of the same size",
         [&](const std::string& path) {
             const std::string other = path + ".new";
             // Same length as long1, letter for letter: "first" against "other" and "Sure?"
             // against "Done.". Keep the lengths equal when editing either text, or the size would
             // give the replacement away.
             std::string replacement = user(R"("b long other prompt, long enough to be cut")") +
                                       assistant("[" + text("Done.") + "]");
             std::ofstream(other) << replacement;
             std::filesystem::rename(other, path);
         }},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
    };
    for (const Change& change : changes) {
        const std::string path = home.write("t.jsonl", long1).string();
        TranscriptIndex index;
        // Makes the index remember the old content before the change; without this question there
        // would be nothing stale to detect.
        ASSERT_EQ(index.summary(path).lastUserPrompt, "a long first prompt, long enough to be cut");
        change.apply(path);
        EXPECT_EQ(index.summary(path), fullRead(path)) << change.name;
    }
}

TEST(TranscriptIndex, LinesTooLongToKeepArePassedOverAsTheyGrow) {
    test::TempHome home;
    const std::string path = home.write("t.jsonl", user(R"("before")")).string();
    TranscriptIndex index;
    ASSERT_EQ(index.summary(path).lastUserPrompt, "before");
    // An over-long record written in two appends, then a record after it.
    const std::string half(JsonLinesReader::maximumLineBytes / 2 + 10, 'x');
    append(path, R"({"type":"user","message":{"content":")" + half);
    // The line has no line feed yet, so it is not a record and the earlier prompt stands.
    EXPECT_EQ(index.summary(path).lastUserPrompt, "before");
    append(path, half + "\"}}\n");
    // The line is now complete and a valid user record, yet it is passed over for its length.
    EXPECT_EQ(index.summary(path).lastUserPrompt, "before");
    append(path, user(R"("after")"));
    EXPECT_EQ(index.summary(path), fullRead(path));
    EXPECT_EQ(index.summary(path).lastUserPrompt, "after");
}

TEST(TranscriptIndex, FilesBeyondItsCapacityAreForgottenAndStillAnsweredRight) {
    test::TempHome home;
    // Room for two files while five are asked about in turn, so four others come between two
    // questions about the same path.
    TranscriptIndex index(2);
    std::vector<std::string> paths;
    for (int n = 0; n < 5; ++n)
        paths.push_back(
            home.write("t" + std::to_string(n) + ".jsonl", user("\"prompt " + std::to_string(n) + "\""))
                .string());
    for (int round = 0; round < 2; ++round) {
        for (const std::string& path : paths) {
            // Only the reply is new; the prompt sits at the start of the file, so an index that
            // forgot the file has to read it from the beginning to get both.
            append(path, assistant("[" + text("reply " + std::to_string(round)) + "]"));
            EXPECT_EQ(index.summary(path), fullRead(path)) << path;
        }
    }
    EXPECT_EQ(index.summary(""), TranscriptSummary{});
    EXPECT_EQ(index.summary((home.path() / "missing.jsonl").string()), TranscriptSummary{});
}

TEST(TranscriptProbes, GenericPhrasesAreBlankedInAnyLetterCase) {
    // A phrase found anywhere blanks the whole message, not just the matching words: "Still
    // waiting for input here" becomes empty. Other messages come back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Claude Code needs your permission to use Bash", ""},
        {"CLAUDE IS WAITING FOR YOUR INPUT", ""},
        {"Still waiting for input here", ""},
        {"Permission required", ""},
        {"Claude needs your input", ""},
        {"Build finished: 3 warnings", "Build finished: 3 warnings"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(TranscriptProbes::filterGenericMessage(input), expected) << input;
}

}  // namespace
}  // namespace kestrine
