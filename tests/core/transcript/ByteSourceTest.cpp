/*
 * Holds the file and memory byte sources to the same behaviour. answers() runs the transcript
 * readers over a source and flattens their results into lines of text, which are then compared
 * between a file and a memory copy of the same bytes. A second test checks the bounds of single
 * reads from memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/transcript/FileSource.h"
#include "core/transcript/MemorySource.h"
#include "core/transcript/TranscriptParser.h"
#include "core/transcript/TranscriptProbes.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

// A fixture that cannot be opened gives an empty string; the search for its version in the first
// test then fails, so the comparison cannot pass on nothing.
std::string fixture() {
    std::ifstream in(std::string(KESTRINE_TRANSCRIPT_FIXTURES) + "/plan-session-2.1.347.jsonl",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything a reader answers, with the random ids left out.
std::vector<std::string> answers(const ByteSource& source) {
    std::vector<std::string> all;
    for (const TranscriptMessage& message : TranscriptParser::parseLastMessages(source, 10)) {
        all.push_back(message.role + ": " + message.textContent);
        for (const ToolUseEntry& use : message.toolUses)
            all.push_back("tool " + use.name + " " + use.input);
    }
    for (const auto& questions :
         {TranscriptParser::parseLastQuestions(source), TranscriptParser::parseNumberedOptions(source)}) {
        // Keeps a missing answer apart from an empty list of questions, which would otherwise both
        // add no line.
        all.push_back(questions ? "questions" : "no questions");
        for (const ParsedQuestion& question : questions.value_or(std::vector<ParsedQuestion>{})) {
            all.push_back(question.header + " / " + question.question);
            for (const QuestionOption& option : question.options)
                all.push_back(std::to_string(option.index) + ". " + option.label + " - " +
                              option.description);
        }
    }
    all.push_back("version " + TranscriptParser::claudeCodeVersion(source).value_or("none"));
    all.push_back("prompt " + TranscriptProbes::lastUserPrompt(source).value_or("none"));
    all.push_back("reply " + TranscriptProbes::lastAssistantMessage(source));
    all.push_back(TranscriptProbes::transcriptHasPendingQuestion(source) ? "asks" : "does not ask");
    return all;
}

// The readers take their bytes from a file in the app and from memory in the fuzz targets: both must
// give the same answers, also where lines straddle the readers' 64 KiB chunks or the last line has no
// line feed.
TEST(ByteSource, MemoryAndFileGiveTheSameAnswers) {
    // With 70,000 letters this line is longer than a chunk of 65,536 bytes, so it crosses a chunk
    // border wherever it starts. The 65,536 line feeds in the second case add at least a chunk's
    // worth of empty lines.
    const std::string longReply =
        R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":")" +
        std::string(70'000, 'y') + R"(?"}]}})";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a real session", fixture()},
        {"lines across chunks", fixture() + longReply + "\n" + std::string(65'536, '\n') + fixture()},
        {"no line feed at the end", fixture() + longReply},
        {"nothing", ""},
    };
    test::TempHome home;
    for (const auto& c : cases) {
        const FileSource file(home.write("t.jsonl", c.bytes));
        const std::vector<std::string> fromFile = answers(file);
        EXPECT_EQ(answers(MemorySource(c.bytes)), fromFile) << c.name;
    }
    // A file that cannot be opened is answered like an empty one, not with an error.
    EXPECT_EQ(answers(FileSource(home.path() / "missing.jsonl")), answers(MemorySource("")));
    // Not two empty readings: the session's bytes do say something.
    const std::vector<std::string> session = answers(MemorySource(cases[0].bytes));
    EXPECT_NE(std::find(session.begin(), session.end(), "version 2.1.347"), session.end());
    EXPECT_GT(session.size(), answers(MemorySource("")).size());
}

TEST(ByteSource, MemoryReadsOnlyWithinItsBytes) {
    const MemorySource source("0123456789");
    // A read gives all its bytes or fails: 3 bytes from offset 8 would end at 11, past the 10
    // there are, so not even the two available count as success. Reading nothing at offset 10, the
    // very end, succeeds, but at 11 it fails.
    const struct {
        off_t offset;
        std::size_t count;
        const char* gives;  // nothing when the read fails
    } reads[] = {
        {0, 10, "0123456789"}, {7, 3, "789"},    {10, 0, ""},
        {8, 3, nullptr},       {11, 0, nullptr}, {-1, 1, nullptr},
    };
    EXPECT_EQ(source.size(), 10);
    for (const auto& read : reads) {
        // Filled with question marks, so a byte that the read left untouched shows up in the
        // comparison.
        std::string buffer(read.count, '?');
        const bool ok = source.readAt(buffer.data(), read.count, read.offset);
        EXPECT_EQ(ok, read.gives != nullptr) << read.offset << "+" << read.count;
        if (ok && read.gives) {
            EXPECT_EQ(buffer, read.gives);
        }
    }
}

}  // namespace
}  // namespace kestrine
