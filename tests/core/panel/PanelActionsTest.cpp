/*
 * Checks how PanelActions turns the user's choices into hook answers, terminal input and changes
 * to the store. Most tests use a terminal that records calls and holds back their outcomes, so the
 * state between sending and arrival can be examined: act, look at the events, call complete(), run
 * the queue, look again. Time passes only as the test advances the queue. The last test replaces
 * the recorder with a real TerminalBridge over a terminal that hangs.
 */
#include <gtest/gtest.h>

#include <deque>

#include "core/models/PendingRequest.h"
#include "core/panel/PanelActions.h"
#include "core/terminal/TerminalBridge.h"
#include "core/util/Uuid.h"
#include "support/BlockingTerminal.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;

// Replies are compared as complete text, so a denial that also carried a message would not equal
// the plain one below.
const std::string allow =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})";
const std::string deny =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny"}}})";

// The folder and transcript, and the tmux pane when the session's hook connection named one.
std::string where(const TerminalTarget& target) {
    std::string text = target.cwd + "|" + target.transcriptPath;
    // The agent may be unknown, or known without a pane, and reading either empty optional would
    // be undefined. With both present the text looks like "/w/api|/b.jsonl|%2".
    if (target.agent && target.agent->tmuxPane)
        text += "|" + *target.agent->tmuxPane;
    return text;
}

// Writes down what reached the terminal, in `events`; the outcomes wait until the test hands them
// out, in the order the calls came, as a terminal on its own thread would post them later.
class RecordingTerminal final : public AgentTerminal {
public:
    // Keeps references, so the event list and the queue must outlive the terminal.
    RecordingTerminal(std::vector<std::string>& events, MainQueue& queue) : events_(events), queue_(queue) {}
    void sendText(const std::string& text, const TerminalTarget& target, Done done) override {
        record("type:" + text + "@" + where(target), std::move(done));
    }
    void sendTextTwoStep(const std::string& first, const std::string& second, const TerminalTarget& target,
                         Done done) override {
        // Records the folder without the transcript, as do focus and keys, so a wrong transcript
        // path would show up in typed text and steps alone.
        record("two:" + first + "," + second + "@" + target.cwd, std::move(done));
    }
    void focusTerminalTab(const TerminalTarget& target, Done done) override {
        record("focus@" + target.cwd, std::move(done));
    }
    void sendKeys(const std::vector<std::string>& keys, const TerminalTarget& target, Done done) override {
        std::string joined;
        // Puts a space between keys but not before the first, so {"a", "b"} becomes "a b".
        for (const auto& key : keys)
            joined += (joined.empty() ? "" : " ") + key;
        record("keys:" + joined + "@" + target.cwd, std::move(done));
    }
    void sendSteps(std::vector<TerminalStep> steps, const TerminalTarget& target, Done done) override {
        record("steps:" + TerminalStep::describe(steps) + "@" + where(target), std::move(done));
    }

    // Posts the outcome of the oldest call still waiting for one.
    void complete(bool taken) {
        // Taking the front of an empty deque would be undefined. The assertion leaves just this
        // function; the test itself runs on after the failure.
        ASSERT_FALSE(waiting_.empty());
        Done done = std::move(waiting_.front());
        waiting_.pop_front();
        // The outcome is posted and not called here, so nothing changes until the test runs the
        // queue. The callback is copied into the task because the local one is gone by then.
        queue_.post([done, taken] {
            if (done)
                done(taken);
        });
    }

private:
    void record(std::string event, Done done) {
        events_.push_back(std::move(event));
        // Stored even when the callback is empty, so that waiting_ has one entry for each call and
        // complete() hands outcomes to the right one.
        waiting_.push_back(std::move(done));
    }

    std::vector<std::string>& events_;
    MainQueue& queue_;
    std::deque<Done> waiting_;
};

class PanelActionsTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    std::vector<std::string> events;  // what reached the terminal and the window, in order
    std::vector<std::string> answers;
    // Members are built in the order they are declared: the terminal needs the event list, and the
    // actions need the terminal, so these lines must not be swapped.
    RecordingTerminal terminal{events, queue};
    // Activation goes into the same list as the terminal calls, which makes their order relative
    // to each other visible.
    PanelActions actions{store, queue, [this] { events.push_back("activate"); }, terminal};

    // The random id keeps requests added in a loop apart. The caller shares ownership with the
    // store, so the request can still be used after it has left the list.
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
    // No outcome is ever handed out in this test, so the third row also shows that the denial does
    // not wait for the terminal to be focused.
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
        // A second answer that got through would appear as an extra "allow" element here.
        EXPECT_EQ(answers, std::vector<std::string>{row.answer});
        EXPECT_EQ(events, row.events);
        EXPECT_TRUE(store.pendingRequests().empty());
    }
}

TEST_F(PanelActionsTest, AnsweredQuestionsGoBackInTheToolInputAndNothingIsTyped) {
    // Built by hand and not with add(), because the tool input has to hold the questions that the
    // reply must repeat beside the answers.
    auto request = std::make_shared<PendingRequest>(
        "q1", "s1", "/w/api", "AskUserQuestion",
        std::map<std::string, AnyCodable>{
            {"questions", *AnyCodable::decode(nlohmann::json::array({{{"question", "Which?"}}}))}},
        "/t.jsonl", std::nullopt, queue.now(), [this](const HookResponse& r) { answers.push_back(r.json); });
    store.addRequest(request);
    actions.answerQuestions(request, {{"Which?", "Light"}, {"Checks?", "Unit tests, Sanitizers"}});
    ASSERT_EQ(answers.size(), 1u);
    // Keys appear sorted, so "Checks?" stands before "Which?" although it was given second.
    EXPECT_EQ(
        answers[0],
        R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow","updatedInput":)"
        R"({"answers":{"Checks?":"Unit tests, Sanitizers","Which?":"Light"},"questions":[{"question":"Which?"}]}}}})");
    EXPECT_TRUE(store.pendingRequests().empty());
    // Five seconds leave room for delayed typing to show itself before the check that there was
    // none.
    queue.advance(5s);
    EXPECT_TRUE(events.empty());
}

TEST_F(PanelActionsTest, APlanChoicePressesItsKeysWhileTheHookWaitsThenAllows) {
    const auto request = add("ExitPlanMode");
    actions.choosePlan(request, {"2"}, 500ms);
    EXPECT_EQ(events, std::vector<std::string>{"keys:2@/w/api"});
    EXPECT_TRUE(store.pendingRequests().empty());
    // 600 ms is longer than the delay of 500 ms, yet no answer may go out: the terminal has not
    // reported back, so the delay has not begun.
    queue.advance(600ms);
    EXPECT_EQ(events, (std::vector<std::string>{"keys:2@/w/api", "activate"}));
    EXPECT_TRUE(answers.empty()) << "an allow before the keys would close the prompt they are meant for";
    // The delay counts from when the terminal had the keys, however long it took; one that did not
    // take them still lets the plan go ahead, as the user chose.
    terminal.complete(false);
    // The posted outcome runs in this step and starts the 500 ms. After 499 ms the allow is still
    // due, and the next millisecond releases it.
    queue.advance(499ms);
    EXPECT_TRUE(answers.empty());
    queue.advance(1ms);
    EXPECT_EQ(answers, std::vector<std::string>{allow});
}

TEST_F(PanelActionsTest, PlanFeedbackGoesBackWithTheRefusalAndTypesNothing) {
    const auto request = add("ExitPlanMode");
    // The quotes in the feedback have to survive being written into JSON and parsed again.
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
    terminal.complete(true);
    queue.runPending();
    EXPECT_TRUE(store.notifications().empty());

    events.clear();
    std::vector<std::string> sent;
    bool dismissed = false;
    const auto onSend = [&](const std::string& text) { sent.push_back(text); };
    // With an option number the text goes to the terminal in two steps, "4" and then "teal". The
    // view is dismissed at once, before any outcome, and onSend is not used.
    actions.sendFreeText({"4", "teal"}, "s1", "/w/api", "/t.jsonl", onSend, [&] { dismissed = true; });
    EXPECT_EQ(events, std::vector<std::string>{"two:4,teal@/w/api"});
    EXPECT_TRUE(dismissed);
    EXPECT_TRUE(sent.empty());

    dismissed = false;
    // Without an option number the text goes to onSend instead: no terminal call and no dismissal.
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

    // Replies go out in the reverse of the list order, so matching by folder or by order of
    // arrival would pick the wrong pane. No outcome is handed out, so both entries stay listed and
    // the index 0 still means n1.
    actions.sendReply(store.notifications()[1], "to the second");
    actions.sendReply(store.notifications()[0], "to the first");
    EXPECT_EQ(events, (std::vector<std::string>{"type:to the second@/w/api|/b.jsonl|%2",
                                                "type:to the first@/w/api|/a.jsonl|%1"}));

    // A later connection of the session (the agent moved) is the one that counts; an ended session
    // leaves only its folder and transcript to go by.
    second.tmuxPane = "%9";
    store.noteAgent("s2", second);
    // The target is looked up anew on each call, so the pane %9 replaces %2, and once the session
    // is removed the agent is empty.
    EXPECT_EQ(actions.targetOf("s2", "/w/api", "/b.jsonl").agent, second);
    store.removeSession("s2");
    EXPECT_FALSE(actions.targetOf("s2", "/w/api", "/b.jsonl").agent.has_value());
}

TEST_F(PanelActionsTest, ANotificationIsSendingUntilItsTerminalAnswersAndShowsAFailure) {
    int changes = 0;
    actions.subscribe([&] { ++changes; });
    store.addNotification(
        NotificationEntry{"n1", "s1", "/w/api", "idle_prompt", "", "", "/t.jsonl", queue.now()});
    // A copy, so it stays usable whatever happens to the store's list.
    const NotificationEntry entry = store.notifications().front();

    actions.sendReply(entry, "run the tests");
    EXPECT_EQ(actions.deliveryOf("n1"), PanelActions::Delivery::sending);
    EXPECT_EQ(store.notifications().size(), 1u) << "listed until the terminal took the answer";
    // Neither a second reply nor a picker answer goes out while the first is on its way.
    actions.sendReply(entry, "run the tests");
    actions.answerPicker(entry, {TerminalStep::key("1")});
    // The two refused calls did not reach the terminal, so they left no waiting outcome either,
    // and the next complete() belongs to the first reply.
    EXPECT_EQ(events.size(), 1u);

    // No terminal took it: the notification stays, with the failure, and may be answered again.
    terminal.complete(false);
    queue.runPending();
    EXPECT_EQ(actions.deliveryOf("n1"), PanelActions::Delivery::failed);
    EXPECT_EQ(store.notifications().size(), 1u);
    // A failed delivery does not block the next attempt as one in progress does, and the state
    // goes from failed straight back to sending.
    actions.answerPicker(entry, {TerminalStep::key("2")});
    EXPECT_EQ(events.back(), "steps:2@/w/api|/t.jsonl");
    EXPECT_EQ(actions.deliveryOf("n1"), PanelActions::Delivery::sending);
    terminal.complete(true);
    queue.runPending();
    EXPECT_EQ(actions.deliveryOf("n1"), std::nullopt);
    EXPECT_TRUE(store.notifications().empty());
    EXPECT_EQ(changes, 4);  // sending, failed, sending, arrived

    // Dismissed while on its way: the late failure has nothing left to show.
    store.addNotification(
        NotificationEntry{"n2", "s1", "/w/api", "idle_prompt", "", "", "/t.jsonl", queue.now()});
    actions.sendReply(store.notifications().front(), "go on");
    actions.dismiss(store.notifications().front());
    terminal.complete(false);
    queue.runPending();
    EXPECT_EQ(actions.deliveryOf("n2"), std::nullopt);
    EXPECT_TRUE(store.notifications().empty());
}

TEST_F(PanelActionsTest, AHangingTerminalKeepsNeitherOtherSessionsNorHooksWaiting) {
    // This terminal hangs on the folder /a and takes input for others, which is what sets sessions
    // A and B apart.
    auto blocking = std::make_shared<test::BlockingTerminal>("/a");
    TerminalBridge::Services services;
    // The test's queue serves as both main queue and clock, so outcomes from the bridge arrive
    // when this thread runs it.
    services.mainQueue = &queue;
    services.clock = &queue;
    services.terminals = {blocking};
    services.logFile = home.path() / "kestrine.log";
    TerminalBridge bridge(std::move(services));
    // Declared after the bridge and so destroyed before it, also when an assertion ends the test
    // early while the terminal still hangs.
    const test::BlockingTerminal::Release release{*blocking};
    // A separate PanelActions, since the fixture's own one is tied to the recording terminal.
    // Activation is left empty because this test does not look at it.
    PanelActions panel{store, queue, {}, bridge};
    AgentIdentity agent;  // known from the hook connections, so no transcript is looked up
    agent.pid = 1;
    store.noteAgent("A", agent);
    store.noteAgent("B", agent);
    store.addNotification(NotificationEntry{"nA", "A", "/a", "idle_prompt", "", "", "", queue.now()});
    store.addNotification(NotificationEntry{"nB", "B", "/b", "idle_prompt", "", "", "", queue.now()});
    // Looks entries up by id, since their positions shift when one is removed.
    const auto listed = [&](const std::string& id) {
        const auto& all = store.notifications();
        return std::any_of(all.begin(), all.end(), [&](const NotificationEntry& e) { return e.id == id; });
    };

    panel.sendReply(store.notifications()[0], "yes");
    // Makes sure A's call is really stuck before B's is sent; otherwise B could get through before
    // there was anything to wait behind.
    blocking->waitUntilBlocked();
    EXPECT_EQ(panel.deliveryOf("nA"), PanelActions::Delivery::sending);

    // A hook reaches the store through the main queue while A's terminal hangs.
    const auto request =
        std::make_shared<PendingRequest>("r1", "C", "/c", "Bash", std::map<std::string, AnyCodable>{}, "",
                                         std::nullopt, queue.now(), [](const HookResponse&) {});
    // The task refers to local variables, which is fine because the runUntil below runs it before
    // they go out of scope.
    queue.post([&] { store.addRequest(request); });
    // And B's answer goes through.
    panel.sendReply(store.notifications()[1], "go on");
    // The hook's task was posted before B's reply was sent, so once nB is gone the request has
    // been added as well.
    ASSERT_TRUE(queue.runUntil([&] { return !listed("nB"); }));
    EXPECT_EQ(store.pendingRequests().size(), 1u);
    EXPECT_TRUE(listed("nA"));
    // Only B's text has arrived: A's call is still held inside the terminal.
    EXPECT_EQ(blocking->typed(), std::vector<std::string>{"go on@/b"});

    blocking->release();
    // Once released, A's late outcome takes the ordinary path: the notification goes and no
    // delivery state stays behind.
    ASSERT_TRUE(queue.runUntil([&] { return !listed("nA"); }));
    EXPECT_EQ(panel.deliveryOf("nA"), std::nullopt);
}

}  // namespace
}  // namespace kestrine
