#include <gtest/gtest.h>

#include "core/models/PendingRequest.h"
#include "core/panel/PanelActions.h"
#include "core/util/Uuid.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;

const std::string allow =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})";
const std::string deny =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny"}}})";

// The folder and transcript, and the tmux pane when the session's hook connection named one.
std::string where(const TerminalTarget& target) {
    std::string text = target.cwd + "|" + target.transcriptPath;
    if (target.agent && target.agent->tmuxPane)
        text += "|" + *target.agent->tmuxPane;
    return text;
}

// Writes down what reached the terminal, in `events`.
class RecordingTerminal final : public AgentTerminal {
public:
    explicit RecordingTerminal(std::vector<std::string>& events) : events_(events) {}
    bool sendText(const std::string& text, const TerminalTarget& target) override {
        events_.push_back("type:" + text + "@" + where(target));
        return true;
    }
    void sendTextTwoStep(const std::string& first, const std::string& second, const TerminalTarget& target,
                         std::function<void(bool)>) override {
        events_.push_back("two:" + first + "," + second + "@" + target.cwd);
    }
    void focusTerminalTab(const TerminalTarget& target, std::function<void(bool)>) override {
        events_.push_back("focus@" + target.cwd);
    }
    bool sendKeys(const std::vector<std::string>& keys, const TerminalTarget& target) override {
        std::string joined;
        for (const auto& key : keys)
            joined += (joined.empty() ? "" : " ") + key;
        events_.push_back("keys:" + joined + "@" + target.cwd);
        return true;
    }
    void sendSteps(std::vector<TerminalStep> steps, const TerminalTarget& target,
                   std::function<void(bool)>) override {
        events_.push_back("steps:" + TerminalStep::describe(steps) + "@" + where(target));
    }

private:
    std::vector<std::string>& events_;
};

class PanelActionsTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    std::vector<std::string> events;  // what reached the terminal and the window, in order
    std::vector<std::string> answers;
    RecordingTerminal terminal{events};
    PanelActions actions{store, queue, [this] { events.push_back("activate"); }, terminal};

    std::shared_ptr<PendingRequest> add(const std::string& tool) {
        auto request = std::make_shared<PendingRequest>(
            Uuid::random(), "s1", "/w/api", tool, std::map<std::string, AnyCodable>{}, "/t.jsonl",
            std::nullopt, queue.now(), [this](const HookResponse& r) { answers.push_back(r.json); });
        store.addRequest(request);
        return request;
    }
};

TEST_F(PanelActionsTest, CommandsAnswerOnceAndTakeTheRequestOffTheList) {
    struct Row {
        DetailCommand command;
        std::string answer;
        std::vector<std::string> events;
    };
    const std::vector<Row> table = {
        {DetailCommand::answerAllow, allow, {}},
        {DetailCommand::answerDeny, deny, {}},
        {DetailCommand::focusTerminalThenDeny, deny, {"focus@/w/api"}},
    };
    for (const auto& row : table) {
        answers.clear();
        events.clear();
        const auto request = add("Bash");
        actions.perform(request, row.command);
        actions.perform(request, DetailCommand::answerAllow);  // a second answer changes nothing
        EXPECT_EQ(answers, std::vector<std::string>{row.answer});
        EXPECT_EQ(events, row.events);
        EXPECT_TRUE(store.pendingRequests().empty());
    }
}

TEST_F(PanelActionsTest, AnsweredQuestionsGoBackInTheToolInputAndNothingIsTyped) {
    auto request = std::make_shared<PendingRequest>(
        "q1", "s1", "/w/api", "AskUserQuestion",
        std::map<std::string, AnyCodable>{
            {"questions", *AnyCodable::decode(nlohmann::json::array({{{"question", "Which?"}}}))}},
        "/t.jsonl", std::nullopt, queue.now(), [this](const HookResponse& r) { answers.push_back(r.json); });
    store.addRequest(request);
    actions.answerQuestions(request, {{"Which?", "Light"}, {"Checks?", "Unit tests, Sanitizers"}});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(
        answers[0],
        R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow","updatedInput":)"
        R"({"answers":{"Checks?":"Unit tests, Sanitizers","Which?":"Light"},"questions":[{"question":"Which?"}]}}}})");
    EXPECT_TRUE(store.pendingRequests().empty());
    queue.advance(5s);
    EXPECT_TRUE(events.empty());
}

TEST_F(PanelActionsTest, APlanChoicePressesItsKeysWhileTheHookWaitsThenAllows) {
    const auto request = add("ExitPlanMode");
    actions.choosePlan(request, {"2"}, 500ms);
    EXPECT_EQ(events, std::vector<std::string>{"keys:2@/w/api"});
    EXPECT_TRUE(answers.empty()) << "an allow before the keys would close the prompt they are meant for";
    EXPECT_TRUE(store.pendingRequests().empty());
    queue.advance(300ms);
    EXPECT_EQ(events, (std::vector<std::string>{"keys:2@/w/api", "activate"}));
    queue.advance(199ms);
    EXPECT_TRUE(answers.empty());
    queue.advance(1ms);
    EXPECT_EQ(answers, std::vector<std::string>{allow});
}

TEST_F(PanelActionsTest, PlanFeedbackGoesBackWithTheRefusalAndTypesNothing) {
    const auto request = add("ExitPlanMode");
    actions.sendPlanFeedback(request, "Split step 2 \"in two\"");
    ASSERT_EQ(answers.size(), 1u);
    const auto decision = nlohmann::json::parse(answers[0]).at("hookSpecificOutput").at("decision");
    EXPECT_EQ(decision.at("behavior"), "deny");
    EXPECT_EQ(decision.at("message"), "Split step 2 \"in two\"");
    EXPECT_TRUE(store.pendingRequests().empty());
    queue.advance(5s);
    EXPECT_TRUE(events.empty());
}

TEST_F(PanelActionsTest, NotificationRepliesTypeThenRemoveAndFreeTextPicksItsOptionFirst) {
    store.addNotification(
        NotificationEntry{"n1", "s1", "/w/api", "idle_prompt", "", "", "/t.jsonl", queue.now()});
    actions.sendReply(store.notifications().front(), "run the tests");
    EXPECT_EQ(events, std::vector<std::string>{"type:run the tests@/w/api|/t.jsonl"});
    EXPECT_TRUE(store.notifications().empty());

    events.clear();
    std::vector<std::string> sent;
    bool dismissed = false;
    const auto onSend = [&](const std::string& text) { sent.push_back(text); };
    actions.sendFreeText({"4", "teal"}, "s1", "/w/api", "/t.jsonl", onSend, [&] { dismissed = true; });
    EXPECT_EQ(events, std::vector<std::string>{"two:4,teal@/w/api"});
    EXPECT_TRUE(dismissed);
    EXPECT_TRUE(sent.empty());

    dismissed = false;
    actions.sendFreeText({std::nullopt, "teal"}, "s1", "", "", onSend, [&] { dismissed = true; });
    EXPECT_EQ(sent, std::vector<std::string>{"teal"});
    EXPECT_FALSE(dismissed);
}

TEST_F(PanelActionsTest, AnAnswerGoesToTheAgentOfItsOwnSessionEvenInTheSameFolder) {
    // Two agents in one folder, each in a pane of its own, as their hook connections said.
    AgentIdentity first, second;
    first.pid = 100;
    first.tmuxPane = "%1";
    second.pid = 200;
    second.tmuxPane = "%2";
    store.noteAgent("s1", first);
    store.noteAgent("s2", second);
    store.addNotification(
        NotificationEntry{"n1", "s1", "/w/api", "idle_prompt", "", "", "/a.jsonl", queue.now()});
    store.addNotification(
        NotificationEntry{"n2", "s2", "/w/api", "idle_prompt", "", "", "/b.jsonl", queue.now()});

    actions.sendReply(store.notifications().back(), "to the second");
    actions.sendReply(store.notifications().front(), "to the first");
    EXPECT_EQ(events, (std::vector<std::string>{"type:to the second@/w/api|/b.jsonl|%2",
                                                "type:to the first@/w/api|/a.jsonl|%1"}));

    // A later connection of the session (the agent moved) is the one that counts; an ended session
    // leaves only its folder and transcript to go by.
    second.tmuxPane = "%9";
    store.noteAgent("s2", second);
    EXPECT_EQ(actions.targetOf("s2", "/w/api", "/b.jsonl").agent, second);
    store.removeSession("s2");
    EXPECT_FALSE(actions.targetOf("s2", "/w/api", "/b.jsonl").agent.has_value());
}

}  // namespace
}  // namespace kestrine
