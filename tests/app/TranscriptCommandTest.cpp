/*
 * Writes session transcripts as files with one JSON record per line and checks the report the
 * transcript command prints for them. The first test follows a conversation with text, a tool use
 * and a question into the fields of the report. The second covers a transcript without messages,
 * and then the arguments and paths the command has to refuse.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/cli/CommandLine.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

using nlohmann::json;

TEST(TranscriptCommand, PrintsWhatThePanelReads) {
    test::TempHome home;
    // The snapshot and progress records must vanish from the report. The two assistant lines share
    // the id m1 but stay two messages: the first has text alone, the second a tool use alone.
    const std::string transcript = R"({"type":"file-history-snapshot","snapshot":{}}
{"type":"user","timestamp":"2025-09-03T00:47:19.293Z","message":{"role":"user","content":"Fix the build"}}
{"type":"assistant","timestamp":"2025-09-03T00:47:21.5+02:00","message":{"id":"m1","role":"assistant","content":[{"type":"text","text":"Which approach?\n1. Patch\n2. Rewrite"}]}}
{"type":"assistant","timestamp":"2025-09-03T00:47:22Z","message":{"id":"m1","role":"assistant","content":[{"type":"tool_use","id":"t1","name":"AskUserQuestion","input":{"questions":[{"question":"Which approach?","header":"Approach","multiSelect":false,"options":[{"label":"Patch","description":"small"},{"label":"Rewrite","description":"big","markdown":"x"}]}]}}]}}
{"type":"progress","data":{}}
)";
    const auto path = home.write(".claude/projects/p/s.jsonl", transcript);

    std::ostringstream out, err;
    ASSERT_EQ(CommandLine::run({"transcript", path.string()}, out, err), 0) << err.str();
    const json report = json::parse(out.str());
    EXPECT_NE(out.str().find("\n  \""), std::string::npos);  // pretty-printed

    EXPECT_EQ(report["path"], path.string());
    // Times come out in UTC with milliseconds: 00:47:21.5 at +02:00 becomes 22:47:21.500Z on the
    // day before, while 00:47:22Z, which has no fraction, becomes null. The tool input is shown as
    // key and value with the object keys sorted, and the value is cut after 100 characters, here
    // in the middle of the second option's "description", with three dots added.
    const json expectedMessages = json::parse(R"([
        {"role":"user","text":"Fix the build","toolUses":[],"timestamp":"2025-09-03T00:47:19.293Z"},
        {"role":"assistant","text":"Which approach?\n1. Patch\n2. Rewrite","toolUses":[],
         "timestamp":"2025-09-02T22:47:21.500Z"},
        {"role":"assistant","text":"","timestamp":null,
         "toolUses":[{"name":"AskUserQuestion","input":"questions: [{\"header\":\"Approach\",\"multiSelect\":false,\"options\":[{\"description\":\"small\",\"label\":\"Patch\"},{\"descr..."}]}
    ])");
    EXPECT_EQ(report["messages"], expectedMessages);
    // Options are numbered from 1 in the order they were asked, and the extra "markdown" key is
    // dropped.
    EXPECT_EQ(report["questions"], json::parse(R"([{"header":"Approach","question":"Which approach?",
        "multiSelect":false,"options":[{"index":1,"label":"Patch","description":"small"},
        {"index":2,"label":"Rewrite","description":"big"}]}])"));
    // These come from the lines "1. Patch" and "2. Rewrite" in the assistant's text, which is why
    // header, question and descriptions are empty.
    EXPECT_EQ(report["numberedOptions"], json::parse(R"([{"header":"","question":"","multiSelect":false,
        "options":[{"index":1,"label":"Patch","description":""},{"index":2,"label":"Rewrite","description":""}]}])"));
    EXPECT_EQ(report["lastUserPrompt"], "Fix the build");
    // The latest assistant message has no text, so the one before it counts.
    EXPECT_EQ(report["lastAssistantMessage"], "Which approach?\n1. Patch\n2. Rewrite");
    EXPECT_EQ(report["hasPendingQuestion"], true);
}

TEST(TranscriptCommand, EmptyAnswersAndErrors) {
    test::TempHome home;
    const auto empty = home.write("empty.jsonl", "{\"type\":\"summary\"}\n");
    std::ostringstream out, err;
    ASSERT_EQ(CommandLine::run({"transcript", empty.string()}, out, err), 0);
    const json report = json::parse(out.str());
    EXPECT_EQ(report["messages"], json::array());
    EXPECT_TRUE(report["questions"].is_null());
    EXPECT_TRUE(report["numberedOptions"].is_null());
    EXPECT_TRUE(report["lastUserPrompt"].is_null());
    // Absence is not shown the same way everywhere: this field is an empty string where the prompt
    // above is null, and a reader of the report has to handle both.
    EXPECT_EQ(report["lastAssistantMessage"], "");
    EXPECT_EQ(report["hasPendingQuestion"], false);

    const std::string fifo = (home.path() / "fifo.jsonl").string();
    // Mode 0600 lets the test's own user open the FIFO, so the refusal has to come from the file
    // type and not from permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{"transcript"}, 2, "usage: kestrine transcript PATH"},
        {{"transcript", "a", "b"}, 2, "usage: kestrine transcript PATH"},
        {{"transcript", (home.path() / "missing.jsonl").string()}, 1, "No such file or directory"},
        {{"transcript", home.path().string()}, 1, "is a folder"},
        // Opening a FIFO for reading would wait for a writer forever.
        {{"transcript", fifo}, 1, fifo + " is not a regular file"},
        {{"transcript", "/dev/null"}, 1, "/dev/null is not a regular file"},
    };
    // A refused call must leave standard output empty, so that a reader does not take an error for
    // a report. The message is searched for as a part of the error text, not compared whole.
    for (const Case& c : cases) {
        std::ostringstream caseOut, caseErr;
        EXPECT_EQ(CommandLine::run(c.args, caseOut, caseErr), c.code) << c.args.size();
        EXPECT_NE(caseErr.str().find(c.message), std::string::npos) << caseErr.str();
        EXPECT_TRUE(caseOut.str().empty());
    }
}

}  // namespace
}  // namespace kestrine
