/*
 * Exercises RequestDetailState without any window: key handling, button ring, countdown, wording
 * and question parsing. The key tests build a PendingRequest, construct a state from it, feed keys
 * in order and compare the resulting focus, turned into text, and the returned command. The
 * remaining tests call static functions with plain values and need no request. Commands are only
 * inspected here, never carried out, so the requests get an answer callback that does nothing.
 */
#include <gtest/gtest.h>

#include "core/models/PendingRequest.h"
#include "core/panel/RequestDetailState.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;
using K = PanelKey;
using C = DetailCommand;

PendingRequest request(const std::string& tool, bool withSuggestions) {
    std::optional<std::vector<AnyCodable>> suggestions;
    // Without the flag the optional stays disengaged, which is not the same as holding an empty
    // list. The tests use only these two forms: no suggestions at all, or exactly one.
    if (withSuggestions)
        suggestions = std::vector<AnyCodable>{*AnyCodable::decode(nlohmann::json{{"type", "addRules"}})};
    return PendingRequest("id", "s", "/p", tool, {}, "", suggestions, TimePoint{},
                          [](const HookResponse&) {});
}

// The footer is asked first, so a button that stays remembered while the footer has the focus
// would not appear in the text. A dash means that neither has it.
std::string focusOf(const RequestDetailState& state) {
    if (state.footerFocused())
        return *state.footerFocused() == FooterButton::dismiss ? "footer:dismiss" : "footer:terminal";
    return state.focused() ? RequestDetailState::label(*state.focused()) : "-";
}

// One row of the key table. The list of keys needs at least one entry, because the expected
// command is compared with the outcome of the final key alone.
struct KeyRun {
    const char* name;
    std::string tool;
    bool suggestions;
    std::vector<PanelKey> keys;
    std::string focus;   // after the keys
    DetailCommand last;  // what the last key asked for
};

TEST(RequestDetailStateTest, KeysMoveTheFocusAndReturnAnswers) {
    // With Bash the focus starts on Allow, while questions and plans start with none, so an early
    // Return cannot answer them. Down enters the footer in both situations, and Up from there
    // lands on Allow even if nothing was focused before. The ends do not wrap: from Allow the
    // first Left reaches Deny and two more stay there with no command.
    const std::vector<KeyRun> table = {
        {"starts on Allow; Return allows", "Bash", false, {K::returnKey}, "Allow", C::answerAllow},
        // A proposed rule is granted only on purpose: Return still allows this once.
        {"starts on Allow with suggestions too", "Bash", true, {K::returnKey}, "Allow", C::answerAllow},
        {"Right reaches Always; Return grants it",
         "Bash",
         true,
         {K::right, K::returnKey},
         "Always",
         C::answerAllowAlways},
        {"Left walks to Deny and stops there", "Bash", true, {K::left, K::left, K::left}, "Deny", C::none},
        {"Right stops at the last button", "Bash", false, {K::right, K::right}, "Allow", C::none},
        {"Left then Return denies", "Bash", false, {K::left, K::returnKey}, "Deny", C::answerDeny},
        {"Down enters the footer on Dismiss", "Bash", false, {K::down}, "footer:dismiss", C::none},
        {"Return in the footer activates it",
         "Bash",
         false,
         {K::down, K::returnKey},
         "footer:dismiss",
         C::answerDeny},
        {"Right in the footer, Return opens the terminal",
         "Bash",
         true,
         {K::down, K::right, K::returnKey},
         "footer:terminal",
         C::focusTerminalThenDeny},
        {"Up leaves the footer onto Allow", "Bash", true, {K::down, K::up}, "Allow", C::none},
        {"Up outside the footer does nothing", "Bash", false, {K::up}, "Allow", C::none},
        {"a question starts with nothing focused", "AskUserQuestion", false, {K::returnKey}, "-", C::none},
        {"arrows do nothing without a focus", "ExitPlanMode", false, {K::left, K::right}, "-", C::none},
        {"a plan: Down then Return denies",
         "ExitPlanMode",
         false,
         {K::down, K::returnKey},
         "footer:dismiss",
         C::answerDeny},
        {"a question: Down, Up, Return allows",
         "AskUserQuestion",
         false,
         {K::down, K::up, K::returnKey},
         "Allow",
         C::answerAllow},
    };
    for (const auto& row : table) {
        // The request is a named local so that it outlives the state, whatever the state keeps of
        // it. Both are made anew for each row, so no focus carries over.
        const PendingRequest made = request(row.tool, row.suggestions);
        RequestDetailState state(made);
        RequestDetailState::KeyOutcome outcome;
        for (const PanelKey key : row.keys) {
            outcome = state.handleKey(key);
            // Keys without any effect, such as Up outside the footer, must still count as
            // consumed.
            EXPECT_TRUE(outcome.consumed) << row.name;
        }
        EXPECT_EQ(focusOf(state), row.focus) << row.name;
        EXPECT_EQ(outcome.command, row.last) << row.name;
    }
}

TEST(RequestDetailStateTest, OtherKeysAreHandedOnAndTheFooterHidesTheHighlight) {
    const PendingRequest made = request("Bash", false);
    RequestDetailState state(made);
    // A key the panel has no use for is reported as not consumed and leaves the highlight where it
    // was.
    EXPECT_FALSE(state.handleKey(K::other).consumed);
    EXPECT_TRUE(state.isHighlighted(ActionButton::allow));
    state.handleKey(K::down);
    EXPECT_FALSE(state.isHighlighted(ActionButton::allow));
    // With the focus in the footer there is no highlighted button to confirm, so nothing is
    // answered. A click still works in that condition: it returns its own command and pulls the
    // focus out of the footer onto the clicked button.
    EXPECT_EQ(state.confirm(), C::none);
    EXPECT_EQ(state.click(ActionButton::deny), C::answerDeny);
    EXPECT_EQ(focusOf(state), "Deny");
}

TEST(RequestDetailStateTest, TheRingShowsAlwaysOnlyWithSuggestions) {
    using B = ActionButton;
    // The order matters as well as the content, since Left and Right walk along it: one Right from
    // Allow reaches Always only when the third entry exists.
    EXPECT_EQ(RequestDetailState::ringFor(false), (std::vector<B>{B::deny, B::allow}));
    EXPECT_EQ(RequestDetailState::ringFor(true), (std::vector<B>{B::deny, B::allow, B::allowAlways}));
}

TEST(RequestDetailStateTest, CountdownTextAndColourFollowTheAge) {
    const TimePoint created{};
    struct Row {
        std::chrono::milliseconds age;
        std::string text;
        bool urgent;
    };
    // The countdown runs from 300 seconds and part of an elapsed second does not count: 240999 ms
    // is 240 whole seconds, which leaves 60, shown as 1:00 and not yet urgent. At 241 s the 59
    // left are urgent. An age past the limit stops at 0:00, and a negative age, from a clock set
    // back, stays at 5:00.
    const std::vector<Row> table = {{0ms, "5:00", false}, {30s, "4:30", false}, {240999ms, "1:00", false},
                                    {241s, "0:59", true}, {250s, "0:50", true}, {400s, "0:00", true},
                                    {-20s, "5:00", false}};
    for (const auto& row : table) {
        const int remaining = RequestDetailState::remainingSeconds(created, created + row.age);
        EXPECT_EQ(RequestDetailState::countdownText(remaining), row.text) << row.age.count();
        EXPECT_EQ(RequestDetailState::countdownIsUrgent(remaining), row.urgent) << row.age.count();
    }
}

TEST(RequestDetailStateTest, DescriptionsAndLabelsByTool) {
    EXPECT_EQ(RequestDetailState::permissionDescription("Bash"), "Claude wants to run a shell command:");
    EXPECT_EQ(RequestDetailState::permissionDescription("WebFetch"), "Claude wants to fetch a URL:");
    // Tool names are compared with case, so "bash" misses the shell wording and is put unchanged
    // into the general sentence.
    EXPECT_EQ(RequestDetailState::permissionDescription("bash"), "Claude wants to use bash:");
    EXPECT_EQ(RequestDetailState::permissionDescription("mcp__x__y"), "Claude wants to use mcp__x__y:");
    EXPECT_EQ(RequestDetailState::toolLabel("AskUserQuestion"), "Question");
    EXPECT_EQ(RequestDetailState::toolLabel("ExitPlanMode"), "Plan Review");
    EXPECT_EQ(RequestDetailState::toolLabel("Edit"), "Edit");
}

ToolInput input(const char* json) {
    ToolInput result;
    // The parsed value needs a name: items() refers to the object it is called on, and before
    // C++23 a temporary in the loop header would be gone before the first step. Each value must
    // decode, because the result is dereferenced unchecked.
    const nlohmann::json parsed = nlohmann::json::parse(json);
    for (const auto& [key, value] : parsed.items())
        result.emplace(key, *AnyCodable::decode(value));
    return result;
}

TEST(RequestDetailStateTest, ParsesQuestionsCountingSkippedOptions) {
    const auto questions = RequestDetailState::parseQuestions(input(R"({"questions": [
        7,
        {"header": 3, "question": "No text?"},
        {"question": 5},
        {"question": "Which colour?", "header": "Theme", "multiSelect": true,
         "options": [{"label": "Red", "description": "warm"}, 5, {"description": "no label"}]}
    ]})"));
    ASSERT_TRUE(questions);
    // Of the four entries, the number and the one whose question is not text are dropped. A header
    // that is not text costs only the header, which becomes empty.
    ASSERT_EQ(questions->size(), 2u);
    EXPECT_EQ((*questions)[0].header, "");
    EXPECT_TRUE((*questions)[0].options.empty());
    EXPECT_FALSE((*questions)[0].multiSelect);
    const ParsedQuestion& colour = (*questions)[1];
    EXPECT_EQ(colour.header, "Theme");
    EXPECT_TRUE(colour.multiSelect);
    ASSERT_EQ(colour.options.size(), 2u);
    // Indexes count the position in the input, starting at 1, including entries that are skipped.
    // The bare 5 takes position 2, so the option without a label gets index 3 and the made-up
    // label "Option 3".
    EXPECT_EQ(colour.options[0].index, 1);
    EXPECT_EQ(colour.options[0].description, "warm");
    EXPECT_EQ(colour.options[1].index, 3);
    EXPECT_EQ(colour.options[1].label, "Option 3");
    EXPECT_NE(colour.id, (*questions)[0].id);

    // A missing list, a value that is not an array and an array without one usable question all
    // give no result, not an empty list.
    for (const char* none :
         {R"({})", R"({"questions": {"question": "x"}})", R"({"questions": [1, {"q": "x"}]})"})
        EXPECT_FALSE(RequestDetailState::parseQuestions(input(none))) << none;
}

}  // namespace
}  // namespace kestrine
