/*
 * Drives a RequestStore through its public calls and checks what it keeps, answers, plays and
 * announces. Time moves only when a test advances the queue, so time-outs and idle limits are
 * exact and need no waiting. Requests carry a callback that records the answers sent, and the
 * sound player records names, so both can be compared afterwards. Closing the panel is deferred,
 * so the tests run the queue before they count dismissals. Observers, by contrast, are heard
 * during the operation itself.
 */
#include <gtest/gtest.h>

#include "core/prefs/AppDefaults.h"
#include "core/store/RequestStore.h"
#include "core/util/Uuid.h"
#include "support/LogCapture.h"
#include "support/ManualMainQueue.h"
#include "support/RecordingSoundPlayer.h"
#include "support/StoreEnvironment.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;

// Compared as whole text, so the key order and spacing of the answer count too.
const std::string deny =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny"}}})";

class RequestStoreTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    // The callback and answersOf share one list of answers, so a test can still read what was sent
    // after the store has dropped the request.
    std::shared_ptr<PendingRequest> request(const std::string& session, const std::string& tool = "Bash",
                                            const std::string& cwd = "/work/project") {
        auto answers = std::make_shared<std::vector<std::string>>();
        auto made = std::make_shared<PendingRequest>(
            Uuid::random(), session, cwd, tool, std::map<std::string, AnyCodable>{}, "", std::nullopt,
            queue.now(), [answers](const HookResponse& r) { answers->push_back(r.json); });
        // Look up only ids made here: operator[] on another id would add a null pointer, and
        // dereferencing that is undefined.
        answersOf[made->id] = answers;
        return made;
    }

    // Every entry gets a fresh id, so when one "stop" replaces another it is because of session
    // and type, not because the ids match.
    NotificationEntry entry(const std::string& session, const std::string& type,
                            const std::string& cwd = "/work/project") {
        return NotificationEntry{Uuid::random(), session, cwd, type, "message", "", "", queue.now()};
    }

    // Flattens the list to "session:type" in the store's own order, so one comparison checks both
    // content and position.
    std::vector<std::string> types() const {
        std::vector<std::string> result;
        for (const auto& e : store.notifications())
            result.push_back(e.sessionId + ":" + e.notificationType);
        return result;
    }

    std::map<std::string, std::shared_ptr<std::vector<std::string>>> answersOf;
};

TEST_F(RequestStoreTest, ANewRequestDeniesTheSessionsOlderOneAndClearsItsEntries) {
    test::LogCapture log;
    store.addNotification(entry("s1", "idle_prompt"));
    store.addNotification(entry("s2", "idle_prompt"));
    const auto first = request("s1", "Edit");
    store.addRequest(first);
    EXPECT_EQ(types(), std::vector<std::string>{"s2:idle_prompt"});

    const auto second = request("s1");
    store.addRequest(second);
    // The test never responds itself; this answer comes from the store while it adds the second
    // request.
    EXPECT_EQ(*answersOf[first->id], std::vector<std::string>{deny});
    EXPECT_TRUE(log.contains("[RequestStore] Auto-denying stale request for session s1, tool: Edit"));
    ASSERT_EQ(store.pendingRequests().size(), 1u);
    EXPECT_EQ(store.pendingRequests()[0], second);
    EXPECT_TRUE(answersOf[second->id]->empty());
    // One sound for each request. The two idle_prompt entries added earlier played nothing, or the
    // list would be longer.
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"Purr", "Purr"}));
    // One waiting request (s1) and one notification (s2) make 2.
    EXPECT_EQ(store.badgeCount(), 2u);
}

TEST_F(RequestStoreTest, UnansweredRequestIsDeniedAfterFiveMinutesAndTheEmptyPanelCloses) {
    int dismissed = 0;
    store.onDismissPanel = [&] { ++dismissed; };
    const auto lonely = request("s1");
    store.addRequest(lonely);
    // The limit is met at exactly 300 s: at 299 the request still waits, and one second more
    // denies it.
    queue.advance(299s);
    EXPECT_EQ(store.pendingRequests().size(), 1u);
    queue.advance(1s);
    EXPECT_TRUE(store.pendingRequests().empty());
    EXPECT_EQ(*answersOf[lonely->id], std::vector<std::string>{deny});
    EXPECT_EQ(dismissed, 1);

    // Answered by the user first: the late time-out finds nothing and sends nothing more.
    const auto answered = request("s2");
    store.addRequest(answered);
    answered->respond(PermissionBehavior::allow);
    // Only the first answer is sent, so this denial must leave no trace in the recorded list.
    answered->respond(PermissionBehavior::deny);
    store.removeRequest(answered->id);
    queue.advance(300s);
    // Asserted, not just expected, because front() on an empty list is undefined.
    ASSERT_EQ(answersOf[answered->id]->size(), 1u);
    EXPECT_NE(answersOf[answered->id]->front().find("\"allow\""), std::string::npos);
}

TEST_F(RequestStoreTest, ADenialWithAMessageAnswersOnceLikeAnyOtherAnswer) {
    // In the raw string the backslashes are real characters, so this is the JSON-escaped form. The
    // argument given to respondDenying below is an ordinary literal and holds bare quotes.
    const std::string denyWithMessage =
        R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny","message":"use \"tabs\""}}})";
    const auto first = request("s1", "ExitPlanMode");
    first->respondDenying("use \"tabs\"");
    first->respond(PermissionBehavior::allow);
    first->respondDenying("again");
    EXPECT_TRUE(first->hasResponded());
    EXPECT_EQ(*answersOf[first->id], std::vector<std::string>{denyWithMessage});

    const auto second = request("s2", "ExitPlanMode");
    second->respond(PermissionBehavior::allow);
    second->respondDenying("too late");
    ASSERT_EQ(answersOf[second->id]->size(), 1u);
    EXPECT_NE(answersOf[second->id]->front().find("\"allow\""), std::string::npos);

    // Answered with a message, a request is not denied a second time when it is replaced or times out.
    const auto third = request("s3", "ExitPlanMode");
    store.addRequest(third);
    third->respondDenying("m");
    // Replacing the s3 request would deny the older one, and the 300 s that follow pass its
    // time-out as well. Its count must stay at 1 through both.
    store.addRequest(request("s3"));
    queue.advance(300s);
    EXPECT_EQ(answersOf[third->id]->size(), 1u);
}

TEST_F(RequestStoreTest, PanelClosesOnlyAfterTheListsEmptyAndNotOnStaleDenial) {
    int dismissed = 0;
    store.onDismissPanel = [&] { ++dismissed; };
    store.addNotification(entry("s1", "stop"));
    store.addRequest(request("s2"));
    store.removeNotification(store.notifications()[0].id);
    queue.runPending();
    EXPECT_EQ(dismissed, 0) << "a request is still on show";

    // This empties both lists, the state in which a removal would close the panel, yet no close
    // may be queued.
    store.denyStaleRequests("s2");
    queue.runPending();
    EXPECT_EQ(dismissed, 0) << "stale denial never closes the panel";

    store.addNotification(entry("s3", "tool_error"));
    store.removeNotification(store.notifications()[0].id);
    EXPECT_EQ(dismissed, 0) << "closing is deferred until the views have seen the change";
    queue.runPending();
    EXPECT_EQ(dismissed, 1);
    // An id that is not there (answered twice, or timed out meanwhile) still closes an empty panel.
    store.removeNotification("no-such-id");
    queue.runPending();
    EXPECT_EQ(dismissed, 2);
    store.removeRequest("no-such-id");
    queue.runPending();
    EXPECT_EQ(dismissed, 3);
}

TEST_F(RequestStoreTest, NotificationReplacementRules) {
    struct Step {
        std::string session, type;
        std::vector<std::string> after;
        std::vector<std::string> sounds;
    };
    // The steps are one running story: each starts from the list the step before left, so
    // inserting or moving a row changes all later expectations. For example, the first "stop"
    // sweeps away both earlier s1 entries, while the second "mystery" is added beside the first
    // because unknown types are not deduplicated.
    const std::vector<Step> steps = {
        {"s1", "idle_prompt", {"s1:idle_prompt"}, {}},
        {"s1", "permission_prompt", {"s1:idle_prompt", "s1:permission_prompt"}, {}},
        {"s1", "stop", {"s1:stop"}, {"Glass"}},
        {"s1", "stop", {"s1:stop"}, {"Glass"}},
        {"s2", "elicitation_dialog", {"s1:stop", "s2:elicitation_dialog"}, {}},
        {"s1", "tool_error", {"s2:elicitation_dialog", "s1:tool_error"}, {"Glass"}},
        {"s2", "mystery", {"s2:elicitation_dialog", "s1:tool_error", "s2:mystery"}, {}},
        {"s2", "mystery", {"s2:elicitation_dialog", "s1:tool_error", "s2:mystery", "s2:mystery"}, {}},
        {"s2", "session_end", {"s1:tool_error", "s2:session_end"}, {"Glass"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.session + " " + step.type);
        // Clears what earlier steps played, so each row lists only its own sounds.
        sounds.played.clear();
        store.addNotification(entry(step.session, step.type));
        EXPECT_EQ(types(), step.after);
        EXPECT_EQ(sounds.played, step.sounds);
    }
}

TEST_F(RequestStoreTest, WaitingRequestDropsAskingEntriesButKeepsPassiveOnes) {
    store.addRequest(request("s1"));
    store.addNotification(entry("s1", "idle_prompt"));
    // An unknown type is dropped like a question, in line with the fallback record, which is not
    // passive.
    store.addNotification(entry("s1", "mystery"));
    EXPECT_TRUE(store.notifications().empty());
    store.addNotification(entry("s1", "stop"));
    EXPECT_EQ(types(), std::vector<std::string>{"s1:stop"});
}

TEST_F(RequestStoreTest, PreferencesSwitchToolErrorsSoundsAndMuting) {
    // The store already exists here, so the preference has to be read when an entry arrives and
    // not once at construction.
    defaults.set("toolErrorNotificationsEnabled", false);
    store.addNotification(entry("s1", "tool_error"));
    EXPECT_TRUE(store.notifications().empty());
    EXPECT_TRUE(sounds.played.empty());

    defaults.set("notificationSound", "Hero");
    store.addRequest(request("s1"));
    EXPECT_EQ(sounds.played, std::vector<std::string>{"Hero"});

    sounds.played.clear();
    store.setMuted(true);
    store.addRequest(request("s2"));
    store.addNotification(entry("s3", "stop"));
    EXPECT_TRUE(sounds.played.empty());

    // Muting survives a restart; nothing else of the store does.
    AppDefaults reread(home.path() / "preferences.json");
    // Built on the same preferences file while the first store still holds the requests of s1 and
    // s2. The empty list below therefore shows that requests are not carried over.
    RequestStore restarted(queue, queue, reread, sounds);
    EXPECT_TRUE(restarted.isMuted());
    EXPECT_TRUE(restarted.pendingRequests().empty());
}

TEST_F(RequestStoreTest, IdleSessionsAreForgottenOnlyWhenNothingIsOnShow) {
    store.trackSession("idle", "/a", std::nullopt);
    store.trackSession("shown", "/b", std::nullopt);
    store.addNotification(entry("shown", "stop", "/b"));
    // After 31 minutes "idle" is past the limit, while "fresh" is tracked only after the jump and
    // has no age yet.
    queue.advance(31min);
    store.trackSession("fresh", "/c", std::nullopt);
    store.cleanupStaleSessions();
    EXPECT_EQ(store.sessions().count("idle"), 0u);
    EXPECT_EQ(store.sessions().count("fresh"), 1u);
    queue.advance(2h);
    store.cleanupStaleSessions();
    // Unseen for 2 h 31 min, but its "stop" entry is still listed, and that keeps the session.
    EXPECT_EQ(store.sessions().count("shown"), 1u);
}

TEST_F(RequestStoreTest, SessionRecordsAndProjectNames) {
    store.trackSession("s1", "/work/alpha/", "first");
    queue.advance(1s);
    // A repeated call refreshes lastSeen only: the first directory stays, and a missing prompt
    // does not erase the earlier one.
    store.trackSession("s1", "/elsewhere", std::nullopt);
    // A reference into the store's map, so it must not be used after removeSession below.
    const SessionInfo& info = store.sessions().at("s1");
    EXPECT_EQ(info.cwd, "/work/alpha/");
    EXPECT_EQ(info.lastPrompt, "first");
    EXPECT_EQ(info.lastSeen, queue.now());

    const NotificationEntry own = entry("s1", "stop", "/somewhere/else");
    // The session's recorded directory wins over the entry's own, and its trailing slash is
    // ignored: "/work/alpha/" gives "alpha".
    EXPECT_EQ(store.projectName(own.sessionId, own.cwd), "alpha");
    store.renameSession("s1", " \tMy API\t ");
    EXPECT_EQ(store.projectName(own.sessionId, own.cwd), "My API");
    EXPECT_EQ(store.projectName("s1", "/x/y"), "My API");
    // A name of blanks alone takes the custom name away, so the directory name returns.
    store.renameSession("s1", "  ");
    EXPECT_EQ(store.projectName(own.sessionId, own.cwd), "alpha");

    store.removeSession("s1");
    // With no session record left, the last part of the entry's own directory is used.
    EXPECT_EQ(store.projectName(own.sessionId, own.cwd), "else");
}

TEST_F(RequestStoreTest, AnObserverRemovedDuringANotificationIsNotCalled) {
    int second = 0;
    int secondCalls = 0;
    // Captures "second" by reference because its id is known only after the next subscription. It
    // is set before setMuted causes the first announcement.
    store.subscribe([&] { store.unsubscribe(second); });
    second = store.subscribe([&] { ++secondCalls; });
    store.setMuted(true);
    EXPECT_EQ(secondCalls, 0);
}

// Each item added, updated or removed is reported by its id, and then the operation as a whole: a view
// of one row per item can update just those rows. "|" marks where the whole operation was announced.
TEST_F(RequestStoreTest, ChangesAreReportedItemByItemBeforeTheOperation) {
    std::vector<std::string> heard;
    std::map<std::string, std::string> names;  // ids of requests and entries, by the names below
    // The enum values index the two label arrays, so their order must match the enums. Ids missing
    // from "names" are printed as they are, which suits session ids.
    store.subscribeChanges([&](const StoreChange& change) {
        static const char* kinds[] = {"+", "~", "-"};
        static const char* lists[] = {"request", "notification", "session", "flags"};
        const auto name = names.find(change.id);
        heard.push_back(std::string(kinds[static_cast<int>(change.kind)]) +
                        lists[static_cast<int>(change.of)] + ":" +
                        (name != names.end() ? name->second : change.id));
    });
    store.subscribe([&] { heard.push_back("|"); });
    // Returns a copy of what one operation caused. An item's id must be put in "names" before the
    // operation runs, or the raw id appears.
    const auto heardFrom = [&](const std::function<void()>& operation) {
        heard.clear();
        operation();
        return heard;
    };
    using Heard = std::vector<std::string>;

    const NotificationEntry idle = entry("s1", "idle_prompt");
    names[idle.id] = "idle";
    // Adding an entry also creates the record of a session not yet known, hence the second change.
    EXPECT_EQ(heardFrom([&] { store.addNotification(idle); }),
              (Heard{"+notification:idle", "+session:s1", "|"}));

    const auto first = request("s1");
    names[first->id] = "first";
    EXPECT_EQ(heardFrom([&] { store.addRequest(first); }),
              (Heard{"-notification:idle", "+request:first", "~session:s1", "|"}));

    // The older request is denied and goes before the newer one comes.
    const auto second = request("s1");
    names[second->id] = "second";
    // Two marks, because the denial is announced as an operation of its own before the new request
    // is added.
    EXPECT_EQ(heardFrom([&] { store.addRequest(second); }),
              (Heard{"-request:first", "|", "+request:second", "~session:s1", "|"}));

    EXPECT_EQ(heardFrom([&] { store.trackSession("s2", "/work/other", std::nullopt); }),
              (Heard{"+session:s2", "|"}));
    EXPECT_EQ(heardFrom([&] { store.renameSession("s2", "docs"); }), (Heard{"~session:s2", "|"}));
    EXPECT_EQ(heardFrom([&] { store.removeRequest(second->id); }), (Heard{"-request:second", "|"}));
    EXPECT_EQ(heardFrom([&] { store.removeSession("s2"); }), (Heard{"-session:s2", "|"}));
    // Flags have no item id, so nothing follows the colon.
    EXPECT_EQ(heardFrom([&] { store.setMuted(true); }), (Heard{"~flags:", "|"}));

    // Nothing changed, nothing heard.
    EXPECT_EQ(heardFrom([&] { store.removeNotifications("nobody"); }), Heard{});
    EXPECT_EQ(heardFrom([&] { store.removeSession("nobody"); }), Heard{});
    EXPECT_EQ(heardFrom([&] { store.removeRequest("nothing"); }), Heard{});

    // Idle sessions forgotten by the sweep are reported one by one.
    queue.advance(RequestStore::sessionIdleLimit + 1s);
    // Only s1 is left, and neither a request nor an entry of it remains to keep it.
    EXPECT_EQ(heardFrom([&] { store.cleanupStaleSessions(); }), (Heard{"-session:s1", "|"}));
}

TEST(NotificationMeta, TableAndFallback) {
    const auto& stop = NotificationMeta::forType("stop");
    EXPECT_EQ(stop.displayTitle, "Task Completed");
    EXPECT_EQ(stop.rowIcon, "checkmark.circle");
    EXPECT_EQ(stop.iconColor, "green");
    EXPECT_TRUE(stop.isPassive && stop.deduplicate);
    const auto& unknown = NotificationMeta::forType("whatever");
    EXPECT_EQ(unknown.displayTitle, "Notification");
    EXPECT_EQ(unknown.rowIcon, "bell");
    EXPECT_FALSE(unknown.isPassive || unknown.deduplicate);
    // Adding a type to the table means raising this count.
    EXPECT_EQ(NotificationMeta::allTypes().size(), 6u);
}

}  // namespace
}  // namespace kestrine
