/*
 * Checks how a notification's type, its transcript path and two lookups decide what its detail
 * view offers: the kind of reply area, a follow-up and the conversation. The lookups are passed in
 * as functions, so each row of the table can say what they would find without a transcript file.
 */
#include <gtest/gtest.h>

#include "core/panel/NotificationDetailContent.h"

namespace kestrine {
namespace {

using Reply = NotificationDetailContent::Reply;

// The text marks the source: "q" for the question lookup, "n" for the numbered one.
std::vector<ParsedQuestion> one(const std::string& text) {
    ParsedQuestion q;
    q.question = text;
    return {q};
}

TEST(NotificationDetailContentTest, TheReplyAreaTakesTheFirstRuleThatApplies) {
    struct Row {
        const char* name;
        std::string type;
        std::string transcript;
        bool hasQuestions;
        bool hasNumbered;
        Reply reply;
        bool followUp;
    };
    // Rows with both flags set show which rule wins. In the fourth row both lookups would find
    // something, yet an empty transcript path leads to the plain reply field.
    const std::vector<Row> table = {
        {"questions come first", "permission_prompt", "/t", true, true, Reply::questions, false},
        {"then numbered choices", "idle_prompt", "/t", false, true, Reply::numberedOptions, false},
        {"then a reply field", "idle_prompt", "/t", false, false, Reply::textInput, false},
        {"no transcript: a reply field", "idle_prompt", "", true, true, Reply::textInput, false},
        {"a finished task offers a follow-up only", "stop", "/t", true, true, Reply::none, true},
        {"a passive type without transcript offers nothing", "session_end", "", false, false, Reply::none,
         false},
    };
    for (const auto& row : table) {
        const NotificationEntry entry{"n", "s", "/w", row.type, "msg", "", row.transcript, TimePoint{}};
        const auto content = NotificationDetailContent::of(
            entry,
            [&](const std::string&) { return row.hasQuestions ? std::optional(one("q")) : std::nullopt; },
            [&](const std::string&) { return row.hasNumbered ? std::optional(one("n")) : std::nullopt; });
        EXPECT_EQ(content.reply, row.reply) << row.name;
        EXPECT_EQ(content.showsFollowUp, row.followUp) << row.name;
        // The conversation depends on the transcript path alone, whatever the type.
        EXPECT_EQ(content.showsConversation, !row.transcript.empty()) << row.name;
        // front() needs a filled list, so the questions are looked at just for the two replies
        // that carry some.
        if (row.reply == Reply::questions)
            EXPECT_EQ(content.questions.front().question, "q");
        if (row.reply == Reply::numberedOptions)
            EXPECT_EQ(content.questions.front().question, "n");
    }
}

}  // namespace
}  // namespace kestrine
