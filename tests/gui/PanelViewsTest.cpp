/*
 * Builds the panel on a store in virtual time, acts on it with synthetic clicks and key presses,
 * and checks what the widgets show and what leaves the panel. Output leaves by two routes: hook
 * answers collect in `answers` under the request's id, and whatever is typed or focused in a
 * terminal collects in `terminal`. A test fills the store, calls show(), acts, and lets the Qt
 * event loop run so that the panel catches up. Terminal completions wait in the separate main
 * queue, so a test sees an answer on its way until it runs that queue.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/models/PendingRequest.h"
#include "core/panel/PanelActions.h"
#include "core/prefs/BodyStyleSettings.h"
#include "gui/panel/ClickableBox.h"
#include "gui/panel/ContentView.h"
#include "gui/panel/DetailFooterView.h"
#include "gui/panel/ElidedLabel.h"
#include "gui/panel/ExitPlanModeView.h"
#include "gui/panel/FollowUpActionView.h"
#include "gui/panel/HeaderView.h"
#include "gui/panel/NotificationDetailView.h"
#include "gui/panel/PanelKeyFilter.h"
#include "gui/panel/PortAlarmView.h"
#include "gui/panel/QuestionOptionsView.h"
#include "gui/panel/RenameableTitleView.h"
#include "gui/panel/RequestDetailView.h"
#include "gui/panel/SendTextField.h"
#include "gui/panel/SessionsSectionView.h"
#include "gui/panel/SidebarView.h"
#include "gui/panel/TextInputView.h"
#include "gui/style/StyledLabel.h"
#include "gui/style/Theme.h"
#include "support/AnotherUsersPort.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;

// Tests compare this with the response text as a string, so key order and the absence of spaces
// count, not just the JSON value.
const std::string allow =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})";
const std::string deny =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny"}}})";

// A transcript record of the agent asking `question` through its question tool.
nlohmann::json askRecord(const nlohmann::json& question) {
    // The brace depth decides between JSON object and array: `content` must become an array
    // holding one tool_use object, and `questions` an array holding the one question. Dropping a
    // pair of braces still compiles but gives another shape.
    return {{"type", "assistant"},
            {"message",
             {{"role", "assistant"},
              {"content",
               {{{"type", "tool_use"},
                 {"id", "toolu_1"},
                 {"name", "AskUserQuestion"},
                 {"input", {{"questions", {question}}}}}}}}}};
}

// Writes down what reached the terminal, in `calls`; posts whether it took it (`takes`), as the
// bridge's threads do.
class RecordingTerminal final : public AgentTerminal {
public:
    // Both arguments are kept by reference and must outlive the recorder.
    RecordingTerminal(std::vector<std::string>& calls, MainQueue& queue) : calls_(calls), queue_(queue) {}
    // Read when a call is made, not when its completion runs, so a test sets it before the key
    // press or click that sends.
    bool takes = true;

    void sendText(const std::string& text, const TerminalTarget&, Done done) override {
        record("type:" + text, std::move(done));
    }
    void sendTextTwoStep(const std::string& first, const std::string& second, const TerminalTarget&,
                         Done done) override {
        record("two:" + first + "," + second, std::move(done));
    }
    void focusTerminalTab(const TerminalTarget&, Done done) override { record("focus", std::move(done)); }
    // Logs one entry per key, so {"2"} gives "key:2", then hands record() an empty name so that
    // the completion is posted without a further entry.
    void sendKeys(const std::vector<std::string>& keys, const TerminalTarget&, Done done) override {
        for (const auto& key : keys)
            calls_.push_back("key:" + key);
        record({}, std::move(done));
    }
    // Logs the whole sequence as one entry, such as "steps:1 3 Right Enter", so a test checks the
    // order of the steps with a single comparison.
    void sendSteps(std::vector<TerminalStep> steps, const TerminalTarget&, Done done) override {
        record("steps:" + TerminalStep::describe(steps), std::move(done));
    }

private:
    // The call is logged at once but its completion waits in the queue. That gap lets a test look
    // at the panel while an answer is on its way, and then settle it with queue.runPending().
    void record(std::string call, Done done) {
        if (!call.empty())
            calls_.push_back(std::move(call));
        // `taken` is a copy, so changing `takes` afterwards does not alter the outcome of a call
        // already made. An empty Done is accepted and skipped.
        queue_.post([done = std::move(done), taken = takes] {
            if (done)
                done(taken);
        });
    }

    std::vector<std::string>& calls_;
    MainQueue& queue_;
};

// A panel on a store in virtual time; what it types and focuses is recorded, never sent.
class PanelViewsTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    // The store, queue, defaults and home used below come from the StoreEnvironment base, which is
    // constructed before these members and so can be used in their initialisers.
    BodyStyleSettings bodyStyle{defaults};
    std::vector<std::string> terminal;
    // Holds a list for each request id, so that a request answered twice shows up as two entries.
    // Reading with answers[id] creates an empty list when nothing has arrived, which is why the
    // tests can check for empty directly.
    std::map<std::string, std::vector<std::string>> answers;
    // Must stay declared after `terminal` and before `actions`: it refers to the first and is
    // handed to the second.
    RecordingTerminal recorder{terminal, queue};
    // The callback logs into the same list as the terminal calls, so an unexpected "activate"
    // makes any comparison of the whole list fail.
    PanelActions actions{store, queue, [this] { terminal.push_back("activate"); }, recorder};
    std::unique_ptr<ContentView> view;
    std::unique_ptr<PanelKeyFilter> keys;

    // The key filter was built on the view's pointer, so it goes first; Qt drops a destroyed
    // filter from the application by itself. The view goes while the store and actions it was
    // built on still exist.
    void TearDown() override {
        keys.reset();
        view.reset();
        QApplication::processEvents();  // the details given up with deleteLater go before the store
    }

    // Adds a request whose answer lands in `answers[id]`. The default session is s1 while
    // notification() defaults to s2, so the two do not meet unless a test names the same session;
    // a request clears the notification of its own session.
    std::shared_ptr<PendingRequest> request(const std::string& id, const std::string& tool,
                                            const nlohmann::json& input = {}, bool suggestions = false,
                                            const std::string& session = "s1") {
        // A default `input` is JSON null, which items() walks as empty, so the request gets no
        // tool input. Decoded values are dereferenced unchecked, so pass only JSON that AnyCodable
        // can decode.
        std::map<std::string, AnyCodable> toolInput;
        for (const auto& [key, value] : input.items())
            toolInput.emplace(key, *AnyCodable::decode(value));
        // Without suggestions this stays nullopt rather than an empty list. With them it holds one
        // proposed rule, which is what brings up the "Always" button.
        std::optional<std::vector<AnyCodable>> offered;
        if (suggestions)
            offered = std::vector<AnyCodable>{*AnyCodable::decode(nlohmann::json{{"type", "addRules"}})};
        // The transcript path is empty here, so a test whose form depends on the transcript has to
        // build its own request. The creation time comes from the virtual clock, which makes the
        // countdown exact.
        auto made = std::make_shared<PendingRequest>(
            id, session, "/w/api", tool, toolInput, "", offered, queue.now(),
            [this, id](const HookResponse& r) { answers[id].push_back(r.json); });
        store.addRequest(made);
        return made;
    }

    // The transcript path is left empty, so no question or numbered options can be read from it.
    // The type decides the detail: "stop" offers a follow-up, "idle_prompt" a reply field.
    void notification(const std::string& id, const std::string& type, const std::string& session = "s2") {
        store.addNotification(
            NotificationEntry{id, session, "/w/site", type, "Message **text**", "", "", queue.now()});
    }

    // Can be called before or after the store is filled, and again within a test, where the new
    // view and filter replace the old ones.
    ContentView& show() {
        defaults.set("hasCompletedSetup", true);  // the welcome card has its own tests
        view = std::make_unique<ContentView>(actions, queue, bodyStyle);
        keys = std::make_unique<PanelKeyFilter>(view.get());
        // Installed on the application, the filter sees key events of every widget, including
        // those of other windows, so it has to decide for itself which keys belong to the panel.
        qApp->installEventFilter(keys.get());
        view->resize(900, 620);
        view->show();
        view->contentShown();
        // Lets the layout and other posted events settle, so that visibility and positions can be
        // read as soon as show() returns.
        QApplication::processEvents();
        return *view;
    }

    // A key as the user presses it, delivered to whatever has the keyboard focus.
    void press(Qt::Key key) {
        // With no focus widget the key goes to the view itself, so a press still passes through
        // the application's key filter.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : view.get();
        QTest::keyClick(target, key);
        QApplication::processEvents();
    }

    // Gives null both when there is no detail and when the detail is of another type, so one null
    // check covers both. Tests also compare the pointer to learn whether the same widget was kept.
    template <typename T>
    T* detail() {
        return qobject_cast<T*>(view->detail());
    }
};

// Walks one panel through its states in order: empty, a session alone, a notification, a second
// one, then a request. Each step builds on the store left by the one before.
TEST_F(PanelViewsTest, EachStateShowsItsViews) {
    ContentView& panel = show();
    EXPECT_TRUE(panel.showsEmptyState());
    EXPECT_FALSE(panel.sessionsSection()->isVisible());
    EXPECT_EQ(panel.header()->badgeText(), QString());

    // A session with nothing pending is not an entry to answer: the sessions section appears, but
    // the empty state stays.
    store.trackSession("s9", "/w/docs", std::nullopt);
    QApplication::processEvents();
    EXPECT_TRUE(panel.showsEmptyState());
    EXPECT_TRUE(panel.sessionsSection()->isVisible());

    notification("n1", "stop");
    QApplication::processEvents();
    EXPECT_FALSE(panel.showsEmptyState());
    auto* stop = detail<NotificationDetailView>();
    ASSERT_NE(stop, nullptr);
    EXPECT_NE(stop->findChild<FollowUpActionView*>(), nullptr);
    EXPECT_EQ(stop->findChild<TextInputView*>(), nullptr) << "a finished task asks nothing";
    EXPECT_EQ(panel.header()->badgeText(), "1 pending");

    notification("n2", "idle_prompt", "s3");
    QApplication::processEvents();
    EXPECT_EQ(detail<NotificationDetailView>(), stop) << "a newer notification does not take the selection";
    // The second notification has to be picked by hand, because the first one still holds the
    // selection.
    panel.select(SidebarItem::notification("n2"));
    QApplication::processEvents();
    ASSERT_NE(detail<NotificationDetailView>(), nullptr);
    EXPECT_NE(detail<NotificationDetailView>()->findChild<TextInputView*>(), nullptr);

    // The request clears its own session's notification, the one selected.
    request("r1", "Bash", {{"command", "ls"}}, true, "s3");
    QApplication::processEvents();
    auto* shown = detail<RequestDetailView>();
    ASSERT_NE(shown, nullptr) << "a request takes a selection that is gone";
    EXPECT_NE(shown->decisionButton(ActionButton::allowAlways), nullptr) << "the proposed rule is offered";
    // Offering the rule does not move the default: Return would still allow this one request, not
    // store a rule.
    EXPECT_TRUE(shown->decisionButton(ActionButton::allow)->property("highlighted").toBool());
    EXPECT_FALSE(shown->decisionButton(ActionButton::allowAlways)->property("highlighted").toBool());
    // Three entries were added, but r1 cleared n2 by sharing session s3, so n1 and r1 remain.
    EXPECT_EQ(panel.header()->badgeText(), "2 pending");
}

// Found before the panel was built, or after: either way the card leads the panel and stays.
TEST_F(PanelViewsTest, AnotherUserOnTheHookPortIsACardAtTheTopThatStays) {
    const PortHolder holder = test::anotherUsersPort("nobody", "127.0.0.1:19485");
    // The store outlives both passes while show() builds a new panel in each, so the holder is
    // reset at the top and the notification removed at the bottom.
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "found before the panel" : "found while it is open");
        store.setForeignPortHolder(std::nullopt);
        if (before)
            store.setForeignPortHolder(holder);
        show();
        if (!before) {
            EXPECT_EQ(view->portAlarm(), nullptr);
            store.setForeignPortHolder(holder);
            QApplication::processEvents();  // a widget added to a shown layout shows from the event loop
        }
        ASSERT_NE(view->portAlarm(), nullptr);
        // Index 0 of the banner slot is its top position, so this checks the order and not just
        // that the card exists.
        EXPECT_EQ(view->bannerSlot()->itemAt(0)->widget(), view->portAlarm()) << "above an update banner";
        EXPECT_EQ(view->portAlarm()->headline(), "Port 19485 is held by user nobody");
        EXPECT_TRUE(view->portAlarm()->explanation().contains("listens on 127.0.0.1:19485"));
        EXPECT_TRUE(view->portAlarm()->explanation().contains("Hook port"));
        // A pending notification takes the panel out of its empty state; the card must not vanish
        // with it.
        store.addNotification(NotificationEntry{"n", "s", "/w", "idle_prompt", "x", "", "", queue.now()});
        EXPECT_TRUE(view->portAlarm()->isVisibleTo(view.get()));
        store.removeNotification("n");
    }
}

// Return answers a request, so a Return meant for a text field or another window must not allow a
// command by accident. The test tries both places first and then shows that the same keys work
// with the focus on the panel.
TEST_F(PanelViewsTest, KeysReachTheRequestOnlyOutsideEditableText) {
    request("r1", "Bash", {{"command", "ls"}});
    show();
    view->activateWindow();
    // A field of the panel has the focus: typing Return and arrows there is never intercepted.
    auto* title = view->findChild<RenameableTitleView*>();
    ASSERT_NE(title, nullptr);
    title->startEditing();
    // press() delivers to the focus widget, so without this check the keys below could go to the
    // view and test something else.
    ASSERT_TRUE(title->field()->hasFocus());
    press(Qt::Key_Left);
    press(Qt::Key_Return);
    EXPECT_TRUE(answers["r1"].empty());

    // Nor in another of our windows (the settings) while the panel shows.
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    // Sent straight to the other window's widget rather than through press(), which would follow
    // the focus. The application-wide filter still sees it.
    QTest::keyClick(&other, Qt::Key_Right);
    QTest::keyClick(&other, Qt::Key_Return);
    EXPECT_TRUE(answers["r1"].empty());

    view->setFocus();
    // Starting from the default Allow, Left moves to Deny and Right moves back, so the Return that
    // follows must allow.
    press(Qt::Key_Left);
    ASSERT_NE(detail<RequestDetailView>(), nullptr);
    EXPECT_TRUE(
        detail<RequestDetailView>()->decisionButton(ActionButton::deny)->property("highlighted").toBool());
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    // Comparing the whole list also proves that the request was answered exactly once.
    EXPECT_EQ(answers["r1"], std::vector<std::string>{allow});
    EXPECT_TRUE(store.pendingRequests().empty());
}

TEST_F(PanelViewsTest, ARequestShowsOneFocusAtATime) {
    request("r1", "Bash", {{"command", "ls"}}, true);
    show();
    auto* shown = detail<RequestDetailView>();
    ASSERT_NE(shown, nullptr);
    // Gathers the highlighted decision buttons and the footer's focus into one list. A result with
    // a single name therefore proves that the other area shows no focus at the same time.
    const auto highlighted = [&] {
        std::vector<std::string> names;
        for (const ActionButton button : {ActionButton::deny, ActionButton::allow, ActionButton::allowAlways})
            if (shown->decisionButton(button)->property("highlighted").toBool())
                names.push_back(RequestDetailState::label(button));
        if (const auto footer = shown->footer()->effectiveFocus())
            names.push_back(*footer == FooterButton::dismiss ? "Dismiss" : "Open in Terminal");
        return names;
    };
    view->setFocus();
    EXPECT_EQ(highlighted(), std::vector<std::string>{"Allow"});
    // Down leaves the decision buttons for the footer and Up comes back. The return lands on
    // Allow, and one more Right reaches Always, so Left and Right act within the row that has the
    // focus.
    press(Qt::Key_Down);
    EXPECT_EQ(highlighted(), std::vector<std::string>{"Dismiss"});
    press(Qt::Key_Right);
    EXPECT_EQ(highlighted(), std::vector<std::string>{"Open in Terminal"});
    press(Qt::Key_Up);
    EXPECT_EQ(highlighted(), std::vector<std::string>{"Allow"});
    press(Qt::Key_Right);
    EXPECT_EQ(highlighted(), std::vector<std::string>{"Always"});
}

// A request starts with 300 seconds. After 30 s, 270 are left, shown as 4:30 in the secondary
// colour; after another 220 s, 50 are left, shown as 0:50 in red.
TEST_F(PanelViewsTest, CountdownTextAndColourInVirtualTime) {
    request("r1", "Bash");
    show();
    auto* shown = detail<RequestDetailView>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->countdown()->text(), "5:00");
    queue.advance(30s);
    // tick() is called by hand after the clock moves, so the label is up to date before it is
    // read.
    shown->tick();
    EXPECT_EQ(shown->countdown()->text(), "4:30");
    EXPECT_EQ(shown->countdown()->palette().color(QPalette::WindowText), Theme::color(NamedColor::secondary));
    queue.advance(220s);
    shown->tick();
    EXPECT_EQ(shown->countdown()->text(), "0:50");
    EXPECT_EQ(shown->countdown()->palette().color(QPalette::WindowText), Theme::color(NamedColor::red));
}

TEST_F(PanelViewsTest, ASingleChoiceAnswersTheWaitingQuestionWithItsLabel) {
    request(
        "r1", "AskUserQuestion",
        {{"questions",
          {{{"question", "Which?"}, {"options", {{{"label", "A"}}, {{"label", "B"}}, {{"label", "C"}}}}}}}});
    show();
    auto* form = view->findChild<QuestionOptionsView*>();
    ASSERT_NE(form, nullptr);
    // With a single choice the click on an option is the answer, so no submit button is shown.
    EXPECT_FALSE(form->submitButton()->isVisible());
    // The first number in the name is the question, counted from 0, and the second the option,
    // counted from 1: option0_3 is "C" of the first question.
    auto* option = form->findChild<QWidget*>("option0_3");
    ASSERT_NE(option, nullptr);
    QTest::mouseClick(option, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(answers["r1"].size(), 1u);
    const auto decision = nlohmann::json::parse(answers["r1"][0]).at("hookSpecificOutput").at("decision");
    EXPECT_EQ(decision.at("behavior"), "allow");
    // The answers are keyed by the question's full text, and the value is the option's label
    // rather than its number.
    EXPECT_EQ(decision.at("updatedInput").at("answers"), (nlohmann::json{{"Which?", "C"}}));
    // Gives any delayed typing time to run before the terminal log is checked; checking at once
    // could miss it.
    queue.advance(5s);
    EXPECT_TRUE(terminal.empty()) << "nothing is typed for a question whose hook waits";
}

TEST_F(PanelViewsTest, AQuestionOnlyANotificationTellsOfIsAnsweredWithKeysInTheAgentsPicker) {
    // In the auto and plan modes a question reaches no hook that waits: the agent's own picker is on
    // its screen, and the notification's detail answers it with key presses.
    const nlohmann::json ask =
        askRecord({{"question", "Which?"},
                   {"multiSelect", true},
                   {"options", {{{"label", "A"}}, {{"label", "B"}}, {{"label", "C"}}}}});
    // The transcript is JSON Lines, one record to a line, hence the newline after the dump.
    const auto transcript = home.write("q.jsonl", ask.dump() + "\n");
    store.addNotification(NotificationEntry{"n1", "s2", "/w/site", "permission_prompt",
                                            "Claude needs your permission", "", transcript.string(),
                                            queue.now()});
    show();
    auto* form = view->findChild<QuestionOptionsView*>();
    ASSERT_NE(form, nullptr);
    // Clicked in the order 3, 1 on purpose: the keys below come out as 1, 3, so they follow the
    // order of the options and not of the clicks.
    for (const char* name : {"option0_3", "option0_1"}) {
        auto* option = form->findChild<QWidget*>(name);
        ASSERT_NE(option, nullptr) << name;
        QTest::mouseClick(option, Qt::LeftButton);
        QApplication::processEvents();
    }
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QApplication::processEvents();
    // The option numbers toggle the choices, Right and Enter follow to submit them. The log is
    // read before the queue runs, so the keys are out while the entry still waits for its
    // completion.
    EXPECT_EQ(terminal, std::vector<std::string>{"steps:1 3 Right Enter"});
    queue.runPending();  // the terminal took the keys
    EXPECT_TRUE(store.notifications().empty());
}

TEST_F(PanelViewsTest, AQuestionWrittenAfterTheDetailWasBuiltReplacesTheReplyField) {
    // The notification can come before the agent's transcript holds its question.
    const std::string said = R"({"type":"user","message":{"role":"user","content":"go"}})";
    // This first transcript holds a user message and no question, so the detail starts out with a
    // plain reply field.
    const auto transcript = home.write("late.jsonl", said + "\n");
    store.addNotification(NotificationEntry{"n1", "s2", "/w/site", "permission_prompt",
                                            "Claude needs your permission", "", transcript.string(),
                                            queue.now()});
    show();
    auto* shown = detail<NotificationDetailView>();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->findChild<TextInputView*>(), nullptr);
    EXPECT_EQ(shown->questionOptions(), nullptr);

    const nlohmann::json ask =
        askRecord({{"question", "Which?"}, {"options", {{{"label", "A"}}, {{"label", "B"}}}}});
    // Writes the same file name again, so the path stored in the notification now leads to a
    // transcript that ends with the question.
    home.write("late.jsonl", said + "\n" + ask.dump() + "\n");
    // The new entry belongs to another session, so it neither replaces n1 nor takes the selection.
    notification("n2", "stop", "s3");  // any change of the store refreshes the detail shown
    QApplication::processEvents();

    // The pointer must be unchanged: the detail swaps its reply field for the question in place
    // and is not rebuilt.
    ASSERT_EQ(detail<NotificationDetailView>(), shown) << "the same entry stays selected";
    ASSERT_NE(shown->questionOptions(), nullptr);
    EXPECT_EQ(shown->findChild<TextInputView*>(), nullptr) << "the reply field gives way to the question";
    auto* option = shown->questionOptions()->findChild<QWidget*>("option0_2");
    ASSERT_NE(option, nullptr);
    QTest::mouseClick(option, Qt::LeftButton);
    QApplication::processEvents();
    // For a single choice the option's number is enough; unlike the multiple choice above, no
    // Right and Enter follow.
    EXPECT_EQ(terminal, std::vector<std::string>{"steps:2"})
        << "the offered question answers the agent's picker";
}

TEST_F(PanelViewsTest, APlanOffersTheChoicesOfTheSessionsClaudeCodeAndFeedbackRefuses) {
    const auto transcript = home.write(
        "t.jsonl", R"({"type":"user","version":"2.1.100","message":{"role":"user","content":"plan"}})"
                   "\n");
    // Builds the request itself because request() leaves the transcript path empty, and here the
    // offered choices depend on the version recorded in that transcript.
    auto plan = [&](const std::string& id) {
        auto made = std::make_shared<PendingRequest>(
            id, "s1", "/w/api", "ExitPlanMode",
            std::map<std::string, AnyCodable>{{"plan", *AnyCodable::decode("# Plan")},
                                              {"planFilePath", *AnyCodable::decode("/p.md")}},
            transcript.string(), std::nullopt, queue.now(),
            [this, id](const HookResponse& r) { answers[id].push_back(r.json); });
        store.addRequest(made);
    };
    plan("p1");
    show();
    auto* form = view->findChild<ExitPlanModeView*>();
    ASSERT_NE(form, nullptr);
    // 2.1.100 shows two approvals: auto-accept edits, then manual approval.
    ASSERT_EQ(form->choices().size(), 2u);
    EXPECT_EQ(form->choices()[1].label, "Yes, manually approve edits");
    // Widget names count from 1, so "choice2" is choices()[1], the manual approval, and its key is
    // "2".
    QTest::mouseClick(form->findChild<QWidget*>("choice2"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(terminal, std::vector<std::string>{"key:2"}) << "the key goes while the prompt is up";
    EXPECT_TRUE(answers["p1"].empty());
    // The hook is answered after the key and not together with it: an answer sent first could take
    // the prompt down before the key arrives. Half a second of virtual time is enough for the
    // answer to go out.
    queue.advance(500ms);
    EXPECT_EQ(answers["p1"], std::vector<std::string>{allow});

    terminal.clear();
    plan("p2");
    QApplication::processEvents();
    form = view->detail()->findChild<ExitPlanModeView*>();  // the old detail may still wait for deletion
    ASSERT_NE(form, nullptr);
    auto* field = form->findChild<SendTextField*>();
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), "Split step 2");
    // Return in the feedback field refuses the plan, with the typed text as the message that goes
    // back through the hook.
    QTest::keyClick(field->editor(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(answers["p2"].size(), 1u);
    const auto decision = nlohmann::json::parse(answers["p2"][0]).at("hookSpecificOutput").at("decision");
    EXPECT_EQ(decision.at("behavior"), "deny");
    EXPECT_EQ(decision.at("message"), "Split step 2");
    // Covers the delay seen above: a refusal must not be followed by a late key press.
    queue.advance(5s);
    EXPECT_TRUE(terminal.empty());
}

TEST_F(PanelViewsTest, StandaloneFooterKeysAndTheReplyField) {
    notification("n1", "idle_prompt");
    show();
    auto* shown = detail<NotificationDetailView>();
    ASSERT_NE(shown, nullptr);
    auto* field = shown->findChild<SendTextField*>();
    ASSERT_NE(field, nullptr);
    // Spaces alone send nothing; Return in the field sends the trimmed text, not the footer's action.
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), "   ");
    EXPECT_FALSE(field->sendButton()->isEnabled());
    // A Return with nothing to send must not fall through to the footer, which would act on the
    // entry; hence the check that the notification is still there.
    press(Qt::Key_Return);
    EXPECT_TRUE(terminal.empty());
    EXPECT_EQ(store.notifications().size(), 1u);
    // The field still holds the three spaces, so its text is now "   run it  ", and what is sent
    // is "run it".
    QTest::keyClicks(field->editor(), "run it  ");
    press(Qt::Key_Return);
    EXPECT_EQ(terminal, std::vector<std::string>{"type:run it"});
    // Runs the terminal's completion. The entry is removed once the reply was taken, not when
    // Return is pressed.
    queue.runPending();
    EXPECT_TRUE(store.notifications().empty());

    terminal.clear();
    notification("n2", "idle_prompt");
    QApplication::processEvents();
    ASSERT_NE(detail<NotificationDetailView>(), nullptr);
    // Takes the focus out of any text field, so that the arrow keys reach the footer.
    view->setFocus();
    press(Qt::Key_Right);
    EXPECT_EQ(detail<NotificationDetailView>()->footer()->effectiveFocus(), FooterButton::openInTerminal);
    press(Qt::Key_Return);
    EXPECT_EQ(terminal, std::vector<std::string>{"focus"});
    // No queue run is needed here: opening the terminal drops the entry at once, whereas a reply
    // waits for its completion.
    EXPECT_TRUE(store.notifications().empty());
}

TEST_F(PanelViewsTest, AReplyOnItsWaySaysSoTakesNoOtherAnswerAndAFailureCanBeSentAgain) {
    notification("n1", "idle_prompt");
    show();
    auto* shown = detail<NotificationDetailView>();
    ASSERT_NE(shown, nullptr);
    auto* field = shown->findChild<SendTextField*>();
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(shown->deliveryLine()->isVisible());

    // Set before the Return below, since the recorder copies it at the moment of the call.
    recorder.takes = false;
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), "run it");
    press(Qt::Key_Return);
    // The answer is on its way: the entry stays, says so, and takes no second answer.
    ASSERT_EQ(detail<NotificationDetailView>(), shown);
    EXPECT_TRUE(shown->deliveryLine()->isVisible());
    EXPECT_EQ(shown->deliveryLine()->text(), "Sending\u2026");
    EXPECT_FALSE(field->isEnabled());
    // The button is clicked while the field is disabled; the log must still hold the one earlier
    // entry.
    QTest::mouseClick(field->sendButton(), Qt::LeftButton);
    EXPECT_EQ(terminal, std::vector<std::string>{"type:run it"});

    // No terminal took it: the failure shows, in red, and the reply can be sent again.
    queue.runPending();
    // A failed delivery keeps both the entry and its detail, so the user does not lose the place
    // to answer from.
    ASSERT_EQ(detail<NotificationDetailView>(), shown);
    EXPECT_EQ(shown->deliveryLine()->text(), "Could not reach the terminal");
    EXPECT_EQ(shown->deliveryLine()->namedColor(), NamedColor::red);
    EXPECT_TRUE(field->isEnabled());
    recorder.takes = true;
    field->editor()->setFocus();
    // The whole text is typed again, and the result is "run it" and not "run itrun it", so the
    // failed text is not left in front of the new one.
    QTest::keyClicks(field->editor(), "run it");
    press(Qt::Key_Return);
    EXPECT_EQ(terminal, (std::vector<std::string>{"type:run it", "type:run it"}));
    queue.runPending();
    EXPECT_TRUE(store.notifications().empty());
}

// Claude Code's prompt runs a reply that starts with "!" as a shell command and one that starts with
// "/" as its own command. Every field whose text is typed there says so and sends such a reply only
// on a second Return; fields whose text goes back with a waiting hook are never run that way.
TEST_F(PanelViewsTest, AReplyThePromptWouldRunAsACommandLeavesOnlyOnASecondReturn) {
    // An assistant message ending in a numbered list makes the detail offer these options, with a
    // field for a custom answer.
    const auto options = home.write(
        "options.jsonl",
        nlohmann::json{
            {"type", "assistant"},
            {"message",
             {{"role", "assistant"},
              {"content",
               {{{"type", "text"}, {"text", "Which way?\n\n1. Batch the inserts\n2. Drop the indexes"}}}}}}}
                .dump() +
            "\n");
    // One kind of field that types at the prompt: `name` labels failures, while `type` and
    // `transcript` decide which detail the notification gets.
    struct Field {
        const char* name;
        std::string type;
        std::string transcript;
    };
    const std::vector<Field> fields = {
        {"reply", "idle_prompt", ""},
        {"follow-up", "stop", ""},
        {"custom answer to numbered options", "idle_prompt", options.string()},
    };
    show();
    int made = 0;
    for (const Field& field : fields) {
        const std::string id = "n" + std::to_string(++made);
        store.addNotification(
            NotificationEntry{id, "s2", "/w/site", field.type, "", "", field.transcript, queue.now()});
        QApplication::processEvents();
        // Selected explicitly, so that the check does not depend on which entry the panel would
        // pick by itself.
        view->select(SidebarItem::notification(id));
        QApplication::processEvents();
        ASSERT_NE(detail<NotificationDetailView>(), nullptr) << field.name;
        auto* sendField = detail<NotificationDetailView>()->findChild<SendTextField*>();
        ASSERT_NE(sendField, nullptr) << field.name;
        terminal.clear();
        sendField->editor()->setFocus();
        QTest::keyClicks(sendField->editor(), "!touch x");
        // Looked up after "!" has been typed, since the notice is tied to the text: fields that
        // need no warning have no such widget, as checked further down.
        auto* what = sendField->findChild<QTextEdit*>("promptNoticeWhat");
        auto* how = sendField->findChild<QLabel*>("promptNoticeHow");
        ASSERT_TRUE(what && how) << field.name;
        EXPECT_TRUE(what->isVisible()) << field.name;
        // The folder is the notification's own working directory, so the user sees where the
        // command would run.
        EXPECT_EQ(what->toPlainText(), "Runs as a shell command in /w/site") << field.name;
        press(Qt::Key_Return);
        EXPECT_TRUE(terminal.empty()) << field.name << ": one Return runs nothing";
        EXPECT_EQ(store.notifications().size(), 1u) << field.name;
        EXPECT_EQ(how->text(), "Press Return again to send it.") << field.name;
        press(Qt::Key_Return);
        EXPECT_EQ(terminal, std::vector<std::string>{"type:!touch x"}) << field.name;
        // Completes the delivery, which removes the entry and leaves the store empty for the next
        // field.
        queue.runPending();
        EXPECT_TRUE(store.notifications().empty()) << field.name;
    }

    // Editing after the first Return asks again; the Send button is a deliberate click.
    notification("n9", "idle_prompt");
    QApplication::processEvents();
    view->select(SidebarItem::notification("n9"));
    QApplication::processEvents();
    terminal.clear();
    auto* sendField = detail<NotificationDetailView>()->findChild<SendTextField*>();
    sendField->editor()->setFocus();
    QTest::keyClicks(sendField->editor(), "/compac");
    // This first Return arms the field for "/compac". Adding "t" changes the text, so the hint
    // goes back to two presses and the next Return counts as the first again.
    press(Qt::Key_Return);
    QTest::keyClicks(sendField->editor(), "t");
    EXPECT_EQ(sendField->findChild<QTextEdit*>("promptNoticeWhat")->toPlainText(),
              "Runs the Claude Code command /compact");
    EXPECT_EQ(sendField->findChild<QLabel*>("promptNoticeHow")->text(), "Press Return twice to send it.");
    press(Qt::Key_Return);
    EXPECT_TRUE(terminal.empty());
    // The button sends at once, without a second step, although the field has had only one Return
    // since the edit.
    QTest::mouseClick(sendField->sendButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(terminal, std::vector<std::string>{"type:/compact"});

    // The agent's own question picker takes the text in its "Type something else" field, where "!"
    // runs nothing: one Return.
    const nlohmann::json ask =
        askRecord({{"question", "Which?"}, {"options", {{{"label", "A"}}, {{"label", "B"}}}}});
    const auto picker = home.write("ask.jsonl", ask.dump() + "\n");
    store.addNotification(
        NotificationEntry{"n10", "s2", "/w/site", "permission_prompt", "", "", picker.string(), queue.now()});
    QApplication::processEvents();
    view->select(SidebarItem::notification("n10"));
    QApplication::processEvents();
    terminal.clear();
    // Must be fetched again: the earlier pointer belongs to the detail of n9.
    sendField = detail<NotificationDetailView>()->findChild<SendTextField*>();
    ASSERT_NE(sendField, nullptr);
    sendField->editor()->setFocus();
    QTest::keyClicks(sendField->editor(), "!touch x");
    EXPECT_EQ(sendField->findChild<QWidget*>("promptNotice"), nullptr);
    press(Qt::Key_Return);
    ASSERT_EQ(terminal.size(), 1u);
    // Looks for the text inside the single entry, because the picker is answered with a sequence
    // of steps and not with a plain typed line.
    EXPECT_NE(terminal[0].find("!touch x"), std::string::npos) << terminal[0];

    // A question whose hook waits takes the text as its answer, and plan feedback goes back with the
    // refusal: one Return, nothing typed.
    terminal.clear();
    request("q1", "AskUserQuestion",
            {{"questions", {{{"question", "Which?"}, {"options", {{{"label", "A"}}}}}}}});
    QApplication::processEvents();
    view->select(SidebarItem::request("q1"));
    QApplication::processEvents();
    // Searched under the current detail and not the whole view, where a replaced detail may still
    // wait for deletion.
    sendField = view->detail()->findChild<SendTextField*>();
    ASSERT_NE(sendField, nullptr);
    sendField->editor()->setFocus();
    QTest::keyClicks(sendField->editor(), "!touch x");
    EXPECT_EQ(sendField->findChild<QWidget*>("promptNotice"), nullptr) << "nothing is typed at the prompt";
    press(Qt::Key_Return);
    // One Return was enough, and the text comes back unchanged, "!" included, as the answer to
    // "Which?".
    ASSERT_EQ(answers["q1"].size(), 1u);
    EXPECT_EQ(
        nlohmann::json::parse(answers["q1"][0])["hookSpecificOutput"]["decision"]["updatedInput"]["answers"],
        (nlohmann::json{{"Which?", "!touch x"}}));

    request("p1", "ExitPlanMode", {{"plan", "# Plan"}});
    QApplication::processEvents();
    view->select(SidebarItem::request("p1"));
    QApplication::processEvents();
    sendField = view->detail()->findChild<SendTextField*>();
    ASSERT_NE(sendField, nullptr);
    sendField->editor()->setFocus();
    QTest::keyClicks(sendField->editor(), "!touch x");
    press(Qt::Key_Return);
    ASSERT_EQ(answers["p1"].size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(answers["p1"][0])["hookSpecificOutput"]["decision"]["message"],
              "!touch x");
    // The log was last cleared before q1, so this covers both the question and the plan.
    EXPECT_TRUE(terminal.empty());
}

// The sidebar follows the store by item: a hook adds, removes or redraws its own rows only.
TEST_F(PanelViewsTest, SidebarRowsChangeOnlyForTheirOwnItems) {
    // The three entries use different sessions, so none of them clears another and each keeps its
    // own row.
    request("r1", "Bash", {}, false, "s1");
    notification("n1", "stop", "s2");
    notification("n2", "stop", "s3");
    show();
    SidebarView& sidebar = *view->sidebar();
    // The pointers stand for the rows' identity: an equal pointer later means the row was left
    // alone, a different one that it was drawn anew.
    QWidget* r1 = sidebar.row(SidebarItem::request("r1"));
    QWidget* n1 = sidebar.row(SidebarItem::notification("n1"));
    QWidget* n2 = sidebar.row(SidebarItem::notification("n2"));
    ASSERT_TRUE(r1 && n1 && n2);

    // Activity in s3 must not redraw n2, the row of that same session, because nothing shown in it
    // has changed.
    store.trackSession("s3", "/w/site", std::nullopt);  // its agent works on
    notification("n3", "stop", "s4");
    QApplication::processEvents();
    EXPECT_EQ(sidebar.row(SidebarItem::request("r1")), r1);
    EXPECT_EQ(sidebar.row(SidebarItem::notification("n1")), n1);
    EXPECT_EQ(sidebar.row(SidebarItem::notification("n2")), n2);
    QWidget* n3 = sidebar.row(SidebarItem::notification("n3"));
    ASSERT_NE(n3, nullptr);
    EXPECT_GT(n3->y(), n2->y());  // the newest entry is last

    // A new name redraws the rows that show the session's name, and those alone.
    store.renameSession("s2", "Website");
    QApplication::processEvents();
    QWidget* renamed = sidebar.row(SidebarItem::notification("n1"));
    ASSERT_NE(renamed, nullptr);
    // The renamed session s2 owns n1, so that row is a new widget, while n2 of session s3 stays
    // the same one.
    EXPECT_NE(renamed, n1);
    EXPECT_EQ(renamed->findChild<ElidedLabel*>("subtitle")->fullText(), "Website");
    EXPECT_EQ(sidebar.row(SidebarItem::notification("n2")), n2);

    store.removeRequest("r1");
    QApplication::processEvents();
    EXPECT_EQ(sidebar.row(SidebarItem::request("r1")), nullptr);
    EXPECT_EQ(sidebar.row(SidebarItem::notification("n2")), n2);
    // Compares the redrawn row with an old one: being drawn anew must put it back in its place and
    // not at the end.
    EXPECT_LT(renamed->y(), n2->y());  // the entries keep their order
}

TEST_F(PanelViewsTest, DeletingARowThatIsNotSelectedKeepsTheSelection) {
    request("r1", "Bash", {}, false, "s1");
    request("r2", "Edit", {}, false, "s2");
    show();
    view->select(SidebarItem::request("r1"));
    QApplication::processEvents();
    QWidget* row = view->sidebar()->row(SidebarItem::request("r2"));
    ASSERT_NE(row, nullptr);
    // The button is looked up inside r2's row, since other rows can have a child of the same name.
    QTest::mouseClick(row->findChild<QWidget*>("deleteButton"), Qt::LeftButton);
    QApplication::processEvents();
    // Deleting a request does not just hide it: the waiting hook gets a refusal, so the agent is
    // not left without an answer.
    EXPECT_EQ(answers["r2"], std::vector<std::string>{deny});
    EXPECT_EQ(view->selection().selectedItem(), SidebarItem::request("r1"));
    ASSERT_NE(detail<RequestDetailView>(), nullptr);
    EXPECT_EQ(detail<RequestDetailView>()->request()->id, "r1");
}

// A hook of one session redraws that session's row alone and moves it to the top; the other rows stay
// the same widgets in the same order, whatever else the store says meanwhile.
TEST_F(PanelViewsTest, AHookRedrawsOnlyItsSessionsRow) {
    // Ten virtual seconds between the sessions give them distinct times, so the order is definite:
    // s3 on top, then s2, then s1.
    for (const char* id : {"s1", "s2", "s3"}) {
        store.trackSession(id, std::string("/w/") + id, std::nullopt);
        queue.advance(std::chrono::seconds(10));
    }
    show();
    // Lists the rows from top to bottom by their position, as findChildren() gives them in no
    // screen order. Hidden rows are left out, and pairing the name with the widget lets one
    // comparison check both place and identity.
    const auto rows = [&] {
        auto found = view->sessionsSection()->findChildren<QWidget*>(QRegularExpression("^session:"));
        std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        std::vector<std::pair<std::string, QWidget*>> listed;
        for (QWidget* row : found)
            if (row->isVisible())
                listed.emplace_back(row->objectName().toStdString(), row);
        return listed;
    };
    const auto before = rows();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[0].first, "session:s3");

    // A prompt in s1, the bottom row, must lift it to the top: the order goes from s3, s2, s1 to
    // s1, s3, s2.
    store.trackSession("s1", "/w/s1", std::optional<std::string>("fix the build"));
    // A store change that concerns no session, made before the panel catches up, must not cause
    // the other rows to be redrawn.
    store.setMuted(true);
    QApplication::processEvents();
    const auto after = rows();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].first, "session:s1");
    // before[2] was the old row of s1, so this shows that the moved row is a new widget.
    EXPECT_NE(after[0].second, before[2].second);
    EXPECT_EQ(after[0].second->findChild<ElidedLabel*>("subtitle")->fullText(), "fix the build");
    // The rows of s3 and s2 each move down one place but remain the same widgets.
    EXPECT_EQ(after[1], before[0]);
    EXPECT_EQ(after[2], before[1]);

    store.removeSession("s3");
    QApplication::processEvents();
    const auto left = rows();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], after[0]);
    // With s3 gone from the middle, s2 moves up from place 2 to place 1, again without being
    // redrawn.
    EXPECT_EQ(left[1], after[2]);
}

TEST_F(PanelViewsTest, RenamingASessionSurvivesStoreChangesAndEscapeStoresNothing) {
    store.trackSession("s1", "/w/api", std::nullopt);
    show();
    view->sessionsSection()->startRenaming("s1");
    QLineEdit* field = view->sessionsSection()->renameField();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, "X");
    store.trackSession("s2", "/w/web", std::nullopt);  // a hook arrives meanwhile
    QApplication::processEvents();
    // Fetched again because the store change may have replaced the field. What has to survive is
    // the editing and its text, not the widget.
    field = view->sessionsSection()->renameField();
    ASSERT_NE(field, nullptr);
    // Editing starts from the shown name "api", taken from the folder /w/api, with the typed "X"
    // added at its end.
    EXPECT_EQ(field->text(), "apiX");
    QTest::keyClick(field, Qt::Key_Escape);
    QApplication::processEvents();
    // Escape must leave the name unset, so that the session goes on using its folder's name,
    // rather than store "api" as a custom one.
    EXPECT_FALSE(store.sessions().at("s1").customName);
    EXPECT_EQ(view->sessionsSection()->renameField(), nullptr);

    view->sessionsSection()->startRenaming("s1");
    field = view->sessionsSection()->renameField();
    // The spaces at both ends are there to be trimmed: "  Backend " is stored as "Backend".
    field->setText("  Backend ");
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(store.sessions().at("s1").customName, std::optional<std::string>("Backend"));
}

}  // namespace
}  // namespace kestrine
