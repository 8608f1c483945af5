#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/transcript/TranscriptProbes.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

// Small record builders in the shape Claude Code writes.
std::string user(const std::string& contentJson) {
    return R"({"type":"user","message":{"role":"user","content":)" + contentJson + "}}\n";
}
std::string assistant(const std::string& contentJson) {
    return R"({"type":"assistant","message":{"role":"assistant","content":)" + contentJson + "}}\n";
}
std::string text(const std::string& t) { return R"({"type":"text","text":")" + t + "\"}"; }
const std::string noise = R"({"type":"progress","data":{}})" "\n" R"({"type":"file-history-snapshot"})" "\n" "not json\n\n";

struct ProbeCase {
    const char* name;
    std::string transcript;
    std::optional<std::string> lastUserPrompt;
    std::string lastAssistantMessage;
    bool pendingQuestion;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

class TranscriptProbesTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(TranscriptProbesTest, AnswersFromTheLatestQualifyingRecord) {
    test::TempHome home;
    const ProbeCase& c = GetParam();
    const std::string path = home.write("t.jsonl", c.transcript).string();
    EXPECT_EQ(TranscriptProbes::lastUserPrompt(path), c.lastUserPrompt);
    EXPECT_EQ(TranscriptProbes::lastAssistantMessage(path), c.lastAssistantMessage);
    EXPECT_EQ(TranscriptProbes::transcriptHasPendingQuestion(path), c.pendingQuestion);
}

INSTANTIATE_TEST_SUITE_P(
    Transcripts, TranscriptProbesTest,
    ::testing::Values(
        ProbeCase{"Empty", "", std::nullopt, "", false},
        ProbeCase{"OnlyOtherRecords", noise, std::nullopt, "", false},
        ProbeCase{"ToolResultAfterTypedPrompt",
                  user(R"("fix it")") + assistant("[" + text("Running") + "]") +
                      user(R"([{"type":"tool_result","content":"ok"}])") + noise,
                  "fix it", "Running", false},
        ProbeCase{"InterruptionMarkerPassedOver",
                  user("[" + text("real prompt") + "]") + user("[" + text("[Request interrupted by user]") + "]"),
                  "real prompt", "", false},
        ProbeCase{"StringContentTrimmed", user(R"("  \n word \n ")"), "word", "", false},
        ProbeCase{"TextsJoinedWithLineFeed", assistant("[" + text("one") + "," + text("two") + "]"), std::nullopt,
                  "one\ntwo", false},
        ProbeCase{"ToolOnlyReplyPassedOverForText",
                  assistant("[" + text("Earlier words") + "]") +
                      assistant(R"([{"type":"tool_use","name":"Read","input":{}}])"),
                  std::nullopt, "Earlier words", false},
        ProbeCase{"AskUserQuestionIsPendingWhateverTheText",
                  assistant("[" + text("Let me ask.") + R"(,{"type":"tool_use","name":"AskUserQuestion","input":{}}])"),
                  std::nullopt, "Let me ask.", true},
        ProbeCase{"QuestionWithTrailingSpaces", assistant("[" + text("Shall I go on?   ") + "]"), std::nullopt,
                  "Shall I go on?", true},
        ProbeCase{"OnlyTheLastTextItemCounts", assistant("[" + text("Really?") + "," + text("Done.") + "]"),
                  std::nullopt, "Really?\nDone.", false},
        ProbeCase{"UserRecordsAfterTheQuestionDoNotMatter",
                  assistant("[" + text("Which file?") + "]") + user(R"([{"type":"tool_result"}])") + noise,
                  std::nullopt, "Which file?", true},
        ProbeCase{"LatestAssistantWithoutArrayContentDecidesFalse",
                  assistant("[" + text("Which?") + "]") + assistant(R"("plain string?")"), std::nullopt,
                  "plain string?", false},
        ProbeCase{"InvalidUtf8LineSkipped", assistant("[" + text("Good?") + "]") + "{\"type\":\"assistant\xff\"}\n",
                  std::nullopt, "Good?", true},
        ProbeCase{"NoTrailingLineFeed", "{\"type\":\"user\",\"message\":{\"content\":\"last\"}}", "last", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranscriptProbes, MissingFilesAndEmptyPathsGiveEmptyAnswers) {
    for (const std::string path : {"", "/nonexistent/kestrine/t.jsonl", "/"}) {
        EXPECT_EQ(TranscriptProbes::lastUserPrompt(path), std::nullopt);
        EXPECT_EQ(TranscriptProbes::lastAssistantMessage(path), "");
        EXPECT_FALSE(TranscriptProbes::transcriptHasPendingQuestion(path));
    }
}

TEST(TranscriptProbes, AFifoGivesEmptyAnswersWithoutWaitingForAWriter) {
    test::TempHome home;
    const std::string fifo = (home.path() / "t.jsonl").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(TranscriptProbes::lastUserPrompt(fifo), std::nullopt);
    EXPECT_EQ(TranscriptProbes::lastAssistantMessage(fifo), "");
    EXPECT_FALSE(TranscriptProbes::transcriptHasPendingQuestion(fifo));
}

TEST(TranscriptProbes, LongLinesAcrossReadChunksAreReassembled) {
    test::TempHome home;
    const std::string big(200000, 'x');
    const std::string path =
        home.write("t.jsonl", user("\"" + big + "\"") + assistant(R"([{"type":"tool_use","name":"Read"}])") +
                                  user(R"([{"type":"tool_result","content":")" + big + "\"}]"))
            .string();
    EXPECT_EQ(TranscriptProbes::lastUserPrompt(path), big);
}

TEST(TranscriptProbes, GenericPhrasesAreBlankedInAnyLetterCase) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Claude Code needs your permission to use Bash", ""},
        {"CLAUDE IS WAITING FOR YOUR INPUT", ""},
        {"Still waiting for input here", ""},
        {"Permission required", ""},
        {"Claude needs your input", ""},
        {"Build finished: 3 warnings", "Build finished: 3 warnings"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(TranscriptProbes::filterGenericMessage(input), expected) << input;
}

}  // namespace
}  // namespace kestrine
