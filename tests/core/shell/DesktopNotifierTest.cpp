/*
 * Follows requests and notifications from the store to desktop banners, and button presses on
 * those banners back to the answers sent to the hook. The store, panel actions and notifier are
 * wired together as real objects, with a recording service in place of the desktop, so tests read
 * what was posted or withdrawn and press buttons by handle. Time moves only when a test advances
 * the queue. Handles count up from 1 in posting order, whereas the list of posted banners is
 * indexed from 0.
 */
#include <gtest/gtest.h>

#include "core/models/PendingRequest.h"
#include "core/panel/PanelActions.h"
#include "core/prefs/Preferences.h"
#include "core/shell/DesktopNotifier.h"
#include "support/QuietAgentTerminal.h"
#include "support/RecordingNotificationService.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;
using Actions = std::vector<std::pair<std::string, std::string>>;

// Answers are compared as whole strings, so key order and spacing are part of what is checked.
const std::string allow =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})";
const std::string deny =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny"}}})";

class DesktopNotifierTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    test::RecordingNotificationService service;
    // The JSON of every answer given, in order, filled by the callback each request carries.
    std::vector<std::string> answers;
    int panelShown = 0;
    test::QuietAgentTerminal terminal;
    PanelActions actions{store, queue, [] {}, terminal};
    // Declared last because it is built from the members above and the inherited store; being
    // destroyed first, it never outlives what it refers to.
    DesktopNotifier notifier{store, actions, defaults, service};

    void SetUp() override {
        defaults.set(prefs::macOSNotificationsEnabled.key, true);
        notifier.onShowPanel = [this] { ++panelShown; };
    }

    // Adding to the store is what triggers the banner; nothing here calls the notifier. The folder
    // /w/api is where the summary "api" comes from, as /w/web gives "web" for notifications.
    std::shared_ptr<PendingRequest> add(const std::string& id, const std::string& tool,
                                        const std::string& session = "s1",
                                        std::map<std::string, AnyCodable> input = {}) {
        auto request = std::make_shared<PendingRequest>(
            id, session, "/w/api", tool, std::move(input), "", std::nullopt, queue.now(),
            [this](const HookResponse& r) { answers.push_back(r.json); });
        store.addRequest(request);
        return request;
    }

    void notify(const std::string& id, const std::string& type) {
        store.addNotification(NotificationEntry{id, "s2", "/w/web", type, "", "", "", queue.now()});
    }
};

std::map<std::string, AnyCodable> input(const std::string& key, const std::string& value) {
    return {{key, *AnyCodable::decode(value)}};
}

TEST_F(DesktopNotifierTest, PostsRequestsAndPassiveNotificationsOnlyWhileEnabled) {
    add("r1", "Bash", "s1", input("command", "make test"));
    notify("n1", "stop");
    notify("n2", "idle_prompt");  // asks for an answer in the terminal: the panel shows it, no banner
    notify("n3", "tool_error");
    // Three banners from four additions: r1, n1 and n3.
    ASSERT_EQ(service.posted.size(), 3u);
    EXPECT_EQ(service.posted[0].summary, "api");
    EXPECT_EQ(service.posted[0].body, "Claude wants to run a shell command:\nmake test");
    EXPECT_EQ(service.posted[0].actions,
              (Actions{{"default", "Open"}, {"allow", "Allow"}, {"deny", "Deny"}}));
    EXPECT_TRUE(service.posted[0].persistent);
    EXPECT_EQ(service.posted[1].summary, "web");
    EXPECT_EQ(service.posted[1].body, "Task completed");
    EXPECT_EQ(service.posted[1].actions, (Actions{{"default", "Open"}}));
    EXPECT_FALSE(service.posted[1].persistent);
    EXPECT_EQ(service.posted[2].body, "Tool failed");

    defaults.set(prefs::macOSNotificationsEnabled.key, false);
    add("r2", "Bash", "s3");
    notify("n4", "session_end");
    EXPECT_EQ(service.posted.size(), 3u);
    // Other changes of the store never post a banner twice.
    store.setMuted(true);
    defaults.set(prefs::macOSNotificationsEnabled.key, true);
    store.setMuted(false);
    // Switching banners back on does not catch up on r2 and n4, which arrived while they were off.
    EXPECT_EQ(service.posted.size(), 3u);
}

TEST_F(DesktopNotifierTest, BannerGoesWhenItsRequestLeavesTheStoreAnyWay) {
    struct Row {
        const char* how;
        std::function<void()> end;
    };
    const std::vector<Row> table = {
        {"answered in the panel",
         [this] { actions.perform(store.pendingRequests()[0], DetailCommand::answerAllow); }},
        {"superseded", [this] { store.denyStaleRequests("s1"); }},
        {"timed out", [this] { queue.advance(201s); }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.how);
        // The clean-up at the end of the previous round withdrew a banner too, which would spoil
        // the count below.
        service.withdrawn.clear();
        add("r-" + std::string(row.how), "Bash");
        queue.advance(100s);  // the other request is younger: it outlives this one's timeout
        add("other-" + std::string(row.how), "Bash", "s9");
        // The younger request was posted last, so the one before it belongs to the request that is
        // about to end.
        const auto handle = service.lastHandle - 1;
        row.end();
        // Exactly one: the younger request's banner must stay. In the timeout row the first
        // request is 301 s old by now and the other 201 s.
        ASSERT_EQ(service.withdrawn.size(), 1u);
        EXPECT_EQ(service.withdrawn[0], handle);
        // Empties the store, so that the next round's first request is again at the front, where
        // the panel row looks for it.
        store.denyStaleRequests("s9");
    }
    notify("n1", "stop");
    store.removeNotification("n1");
    EXPECT_EQ(service.withdrawn.back(), service.lastHandle);
}

TEST_F(DesktopNotifierTest, BannerButtonsAnswerAsThePanelDoes) {
    add("r1", "Bash");
    service.invoke(1, "allow");
    EXPECT_EQ(answers, std::vector<std::string>{allow});
    EXPECT_TRUE(store.pendingRequests().empty());
    EXPECT_EQ(service.withdrawn, std::vector<NotificationService::Handle>{1});

    add("r2", "Write");
    service.invoke(2, "deny");
    service.invoke(2, "allow");  // already answered: nothing more goes back
    EXPECT_EQ(answers, (std::vector<std::string>{allow, deny}));

    // Not ours, not an answer, or a form the panel must fill: nothing is answered.
    add("r3", "Bash");
    service.invoke(99, "allow");
    // The banner offers no such action, so r3 stays pending.
    service.invoke(3, "allowAlways");
    add("q1", "AskUserQuestion", "s4");
    add("p1", "ExitPlanMode", "s5");
    service.invoke(4, "allow");
    service.invoke(5, "allow");
    EXPECT_EQ(answers.size(), 2u);
    // Still waiting are r3, q1 and p1.
    EXPECT_EQ(store.pendingRequests().size(), 3u);
    // Index 3 is the banner with handle 4, the question. It offers no Allow or Deny, and the press
    // on "allow" above had no effect either.
    EXPECT_EQ(service.posted[3].actions, (Actions{{"default", "Open"}}));
    EXPECT_EQ(service.posted[3].body, "Has a question for you");
    EXPECT_EQ(service.posted[4].body, "Has a plan for you to review");

    service.invoke(3, "default");
    // The count was never reset, so this also shows that none of the earlier presses opened the
    // panel.
    EXPECT_EQ(panelShown, 1);
}

TEST_F(DesktopNotifierTest, BannerShowsHiddenCharactersAndAShortArgument) {
    add("r1", "Bash", "s1", input("command", "echo \xE2\x80\xAE~ fr- mr"));  // U+202E reverses what follows
    // The character is replaced by its visible code point, so the command reads in the order in
    // which it would run.
    EXPECT_EQ(service.posted[0].body, "Claude wants to run a shell command:\necho <U+202E>~ fr- mr");

    std::string longPath = "/";
    for (int i = 0; i < 300; ++i)
        longPath += "\xC3\xA9";  // two bytes each: a cut must not split one
    add("r2", "Read", "s2", input("file_path", longPath));
    const std::string& body = service.posted[1].body;
    // The limit counts characters, not bytes: the slash and 199 two-byte letters make 200
    // characters in 399 bytes, followed by the dots. A cut at 200 bytes would fall in the middle
    // of a letter.
    EXPECT_EQ(body, "Claude wants to read a file:\n" + longPath.substr(0, 1 + 2 * 199) + "...");
}

}  // namespace
}  // namespace kestrine
