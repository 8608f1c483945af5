#include <gtest/gtest.h>

#include "core/panel/ReplyText.h"
#include "core/terminal/TypedText.h"

namespace kestrine {
namespace {

// What Claude Code's prompt was seen doing with a pasted reply (2.1.351): "!" runs a shell command
// only as the very first character; "/" runs a command after any leading white space, line breaks,
// no-break and ideographic spaces included; a later line never counts.
TEST(ReplyTextTest, TheNoticeSaysWhatThePromptWillRun) {
    const std::string shell = "Runs as a shell command in /w/api";
    struct Row {
        std::string text;
        std::optional<std::string> notice;
    };
    const std::vector<Row> table = {
        {"!touch x", shell},
        {"!", shell},
        // The field sends the text without the spaces and tabs around it, and the terminal bridge
        // leaves out control characters: either way "!" ends up first.
        {"  !touch x", shell},
        {"\t!touch x", shell},
        {"\x01!touch x", shell},
        // A line break first keeps it a message; so does "!" on a later line.
        {"\n!touch x", std::nullopt},
        {"hello\n!touch x", std::nullopt},
        {"a!b", std::nullopt},
        {"/compact keep it short", "Runs the Claude Code command /compact"},
        {"/", "Runs the Claude Code command /"},
        {" /clear", "Runs the Claude Code command /clear"},
        {"\n\n/clear\nnow", "Runs the Claude Code command /clear"},
        {"\u00A0\u3000/clear", "Runs the Claude Code command /clear"},
        // Invisible characters before the "/" still leave it the prompt's command.
        {"\u200B\uFEFF/clear", "Runs the Claude Code command /clear"},
        {"/cl\u200Bear", "Runs the Claude Code command /cl<U+200B>ear"},
        {"hello\n/clear", std::nullopt},
        {"see src/main.cpp", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {std::string("\xFF/x"), std::nullopt},
    };
    for (const auto& row : table)
        EXPECT_EQ(ReplyText::promptNotice(row.text, "/w/api"), row.notice) << TypedText::oneLine(row.text);
}

TEST(ReplyTextTest, TheFolderAndNameShowAsTheyWillRun) {
    EXPECT_EQ(ReplyText::promptNotice("!ls", ""), "Runs as a shell command in the agent's folder");
    // A folder name that turns itself around is shown with its marker, not applied.
    EXPECT_EQ(ReplyText::promptNotice("!ls", "/w/\u202Eipa"), "Runs as a shell command in /w/<U+202E>ipa");
    // A pasted wall of text names only the start of its command.
    const std::string longName = "/" + std::string(100, 'x') + " rest";
    EXPECT_EQ(ReplyText::promptNotice(longName, "/w"),
              "Runs the Claude Code command /" + std::string(59, 'x') + "\u2026");
}

}  // namespace
}  // namespace kestrine
