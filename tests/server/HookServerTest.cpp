/*
 * Drives a running HookServer over HTTP connections and checks its answers together with the store
 * and the log. The fixture runs the server on a second thread, while the test's thread plays the
 * main thread: queued tasks run when the test pumps the queue. A hook is therefore sent from a
 * thread of its own, and the test pumps until the reply is in and the work left behind has
 * settled. The last two tests build their server by hand, one to supply its own transcript reader,
 * the other to destroy the server while a client is still connected.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <future>
#include <thread>

#include "TestPeer.h"
#include "core/prefs/AppDefaults.h"
#include "core/store/RequestStore.h"
#include "server/HookServer.h"
#include "support/Eventually.h"
#include "support/LogCapture.h"
#include "support/ManualMainQueue.h"
#include "support/RecordingSoundPlayer.h"
#include "support/StoreEnvironment.h"
#include "support/TempHome.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;
using test::PeerResponse;

const std::string token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// Answers are compared with these as whole strings, so key order and spacing count too.
const std::string denyJson =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny"}}})";
const std::string allowJson =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})";

// extra goes in right after the closing quote of cwd, so it must be empty or start with a comma.
// For example, session s1 with the extra ,"tool_name":"Bash" gives
// {"session_id":"s1","cwd":"/work/s1","tool_name":"Bash"}. Nothing is escaped.
std::string body(const std::string& session, const std::string& extra = "") {
    return R"({"session_id":")" + session + R"(","cwd":"/work/)" + session + "\"" + extra + "}";
}

// The main queue as the server sees it: passes tasks on, or throws once `accepted` posts have gone
// through, the way a queue that cannot allocate would.
class FaultyMainQueue final : public MainQueue {
public:
    explicit FaultyMainQueue(MainQueue& real) : real_(real) {}
    // The count is taken first, so a post that throws leaves nothing in the real queue.
    void post(Task task) override {
        take();
        real_.post(std::move(task));
    }
    void postAfter(std::chrono::milliseconds delay, Task task) override {
        take();
        real_.postAfter(delay, std::move(task));
    }
    // -1: never throws.
    std::atomic<int> accepted{-1};

private:
    // Uses up one accepted post or throws. With accepted at 2, two posts pass and the third
    // throws, as does each one after it; at -1 neither the loop nor the check applies. The server
    // may post from several threads, so the count goes down by compare and exchange. A plain
    // decrement could take it from 0 to -1, which would mean that it never throws.
    void take() {
        // A failed exchange reloads left and the loop looks again. A successful one leaves left at
        // the value before the decrement, so the post that takes the count from 1 to 0 still goes
        // through.
        int left = accepted.load();
        while (left > 0 && !accepted.compare_exchange_weak(left, left - 1)) {
        }
        if (left == 0)
            throw std::runtime_error("main queue out of memory");
    }
    MainQueue& real_;
};

// The store, the queue, the sounds and the home directory come from StoreEnvironment. As a base it
// is built before the members and destroyed after them, so the server can refer to it for its
// whole life.
class HookServerTest : public ::testing::Test, protected test::StoreEnvironment {
public:
    // Public and static because the tests outside this fixture build their servers from it too.
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    static HookServer::Options options() {
        HookServer::Options options;
        options.port = 0;
        options.connection.token = token;
        return options;
    }

protected:
    // bind comes before the thread starts, so the port is known and connections can queue up even
    // if run() has not begun yet.
    void SetUp() override {
        ASSERT_TRUE(server.bind().ok());
        thread = std::thread([this] { server.run(); });
        peer = std::make_unique<test::TestPeer>(server.port(), token);
    }

    // The thread must be joined before the members go: it uses the server, and destroying a
    // std::thread that is still joinable ends the process.
    void TearDown() override {
        server.stop();
        thread.join();
    }

    // Sends from another thread while this one plays the main thread, as the app does.
    std::future<PeerResponse> postAsync(const std::string& target, const std::string& payload,
                                        std::map<std::string, std::string> headers = {}) {
        // The launch policy is needed: a deferred call would start only at get(), and the wait_for
        // in await would never report it ready. The arguments are captured by value, because the
        // call goes on after postAsync has returned.
        return std::async(std::launch::async,
                          [this, target, payload, headers] { return peer->post(target, payload, headers); });
    }

    // The answer, once the work the exchange left behind (in its session's lane, on the main thread,
    // and what those hand on) has all run.
    PeerResponse await(std::future<PeerResponse>& future) {
        // The queue has to run while waiting, since some answers depend on main-thread work. A
        // bare get() here would block the very thread that must do that work.
        EXPECT_TRUE(queue.runUntil([&] { return future.wait_for(0s) == std::future_status::ready; }));
        PeerResponse response = future.get();
        // The order of the two checks matters. Once no work is in flight, whatever the lanes
        // handed over is already queued, and runPending runs it. If it ran anything, that may have
        // started new work, so both are checked again until a round finds nothing. Requests held
        // for a decision must not count as work in flight, or this would not settle while one
        // waits.
        EXPECT_TRUE(queue.runUntil([&] { return !server.hasWorkInFlight() && queue.runPending() == 0; }));
        return response;
    }

    PeerResponse post(const std::string& target, const std::string& payload,
                      std::map<std::string, std::string> headers = {}) {
        auto future = postAsync(target, payload, std::move(headers));
        return await(future);
    }

    // Waits for exactly this many, so it also serves after a replacement, where the count has to
    // come back to one.
    bool waitForRequests(std::size_t count) {
        return queue.runUntil([&] { return store.pendingRequests().size() == count; });
    }

    // Returns the path of the written file, ready to be pasted into a hook's transcript_path.
    std::string transcript(const std::string& name, const std::string& lines) {
        return home.write(name, lines).string();
    }

    test::LogCapture log;
    // Declared before the server, which is given a reference to it, and so destroyed after it.
    FaultyMainQueue serverQueue{queue};
    HookServer server{store, serverQueue, queue, options()};
    std::thread thread;
    std::unique_ptr<test::TestPeer> peer;
};

TEST_F(HookServerTest, HealthAnswersAnyoneWithoutTokenButNoBrowser) {
    // Called straight from the test's thread, which runs no queued task meanwhile: health has to
    // answer without the main thread.
    const PeerResponse health = peer->get("/health");
    EXPECT_EQ(health.status, 200u);
    EXPECT_EQ(health.body, R"({"status":"ok"})");
    EXPECT_EQ(health.headers.at("Content-Type"), "application/json");
    // 15 is the length of {"status":"ok"} in bytes.
    EXPECT_EQ(health.headers.at("Content-Length"), "15");

    EXPECT_EQ(peer->get("/health", {{"Origin", "https://example.com"}}).status, 403u);
    EXPECT_EQ(peer->get("/nowhere").status, 404u);
    // A known path with the wrong method is answered like an unknown one, with 404 and not 405.
    EXPECT_EQ(peer->post("/health", "{}").status, 404u);
    EXPECT_EQ(peer->get("/hooks/stop").status, 404u);
}

TEST_F(HookServerTest, HookRoutesRefuseSendersWithoutTheTokenOrWithAnOrigin) {
    const std::vector<std::string> routes = {
        "/hooks/permission-request", "/hooks/notification", "/hooks/stop",  "/hooks/post-tool-use-failure",
        "/hooks/session-end",        "/hooks/pre-tool-use", "/panel/toggle"};
    int toggled = 0;
    store.onTogglePanel = [&] { ++toggled; };
    // A payload that would leave a notification if it were let through, so the empty store below
    // means something.
    const std::string payload = body("s1", R"(,"notification_type":"idle_prompt","message":"hi")");
    for (const auto& route : routes) {
        SCOPED_TRACE(route);
        // The three bad tokens are an empty one, a wrong one of the right length and the right one
        // without its first character. A comparison that looked at the length alone, or at the end
        // alone, would let one of them pass.
        EXPECT_EQ(post(route, payload, {{"X-Kestrine-Token", ""}}).status, 401u);
        EXPECT_EQ(post(route, payload, {{"X-Kestrine-Token", std::string(token.size(), 'f')}}).status, 401u);
        EXPECT_EQ(post(route, payload, {{"X-Kestrine-Token", token.substr(1)}}).status, 401u);
        // The peer adds the right token by itself here, so the refusal comes from the Origin
        // header alone, even for a page on localhost.
        EXPECT_EQ(post(route, payload, {{"Origin", "http://localhost:3000"}}).status, 403u);
    }
    EXPECT_TRUE(store.pendingRequests().empty());
    EXPECT_TRUE(store.notifications().empty());
    EXPECT_TRUE(store.sessions().empty());
    EXPECT_EQ(toggled, 0);
    // A refused body must not reach the log either, as it comes from a sender that has not shown
    // the token.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("raw body"), std::string::npos) << line;
        EXPECT_EQ(line.find(token), std::string::npos) << "the token must never be logged";
    }
}

TEST_F(HookServerTest, PanelToggleAnswersEmptyAndAsksTheMainThreadToToggle) {
    // Nobody listening yet (an app without a panel): answered all the same, nothing happens.
    EXPECT_EQ(post("/panel/toggle", "").status, 200u);

    int toggled = 0;
    std::thread::id ranOn;
    store.onTogglePanel = [&] {
        ++toggled;
        ranOn = std::this_thread::get_id();
    };
    // await runs the queue on this thread, so a toggle posted to the main queue is seen here with
    // this thread's id. Run directly by the server, it would show another.
    auto pending = postAsync("/panel/toggle", "");
    const PeerResponse response = await(pending);
    EXPECT_EQ(response.status, 200u);
    EXPECT_EQ(ranOn, std::this_thread::get_id()) << "the toggle runs on the main thread";
    EXPECT_EQ(response.body, "");
    EXPECT_EQ(response.headers.at("Content-Length"), "0");
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(post("/panel/toggle", "").status, 200u);
    EXPECT_EQ(toggled, 2);

    EXPECT_EQ(peer->get("/panel/toggle").status, 404u);
    EXPECT_EQ(toggled, 2);
}

TEST_F(HookServerTest, EventRoutesAnswerEmptyWithLengthZeroAndNoContentType) {
    const PeerResponse response = post("/hooks/stop", body("s1", R"(,"last_assistant_message":"Done.")"));
    EXPECT_EQ(response.status, 200u);
    EXPECT_EQ(response.body, "");
    EXPECT_EQ(response.headers.at("Content-Length"), "0");
    EXPECT_FALSE(response.hasHeader("Content-Type"));
    ASSERT_EQ(store.notifications().size(), 1u);
    EXPECT_EQ(store.notifications()[0].notificationType, "stop");
    EXPECT_EQ(store.notifications()[0].message, "Done.");
    EXPECT_TRUE(log.contains(R"([HookServer] Stop raw body: {"session_id":"s1")"));
}

TEST_F(HookServerTest, PermissionRequestWaitsForTheMainThreadAndResumesItsConnection) {
    // The \n inside the raw string is a JSON escape and belongs to the prompt; the separate "\n"
    // ends the transcript line. The blanks and the line break around the prompt must be gone when
    // it reaches the session.
    const std::string path =
        transcript("t.jsonl", R"({"type":"user","message":{"role":"user","content":"  fix the build \n"}})"
                              "\n");
    auto future = postAsync(
        "/hooks/permission-request",
        body("s1", R"(,"tool_name":"Bash","tool_input":{"command":"ls"},"transcript_path":")" + path + "\""));
    ASSERT_TRUE(waitForRequests(1));
    EXPECT_EQ(future.wait_for(50ms), std::future_status::timeout) << "answered before anyone decided";

    // A copy of the shared pointer, which keeps the request alive after it has left the store.
    const auto request = store.pendingRequests().front();
    EXPECT_EQ(request->toolName, "Bash");
    EXPECT_EQ(request->toolInput.at("command").description(), "ls");
    EXPECT_EQ(store.sessions().at("s1").lastPrompt, "fix the build");
    EXPECT_EQ(sounds.played, std::vector<std::string>{"Purr"});

    request->respond(PermissionBehavior::allow);
    store.removeRequest(request->id);
    const PeerResponse response = await(future);
    EXPECT_EQ(response.status, 200u);
    EXPECT_EQ(response.body, allowJson);
    EXPECT_EQ(response.headers.at("Content-Type"), "application/json");

    const auto lines = log.lines();
    // Checked with ASSERT, because the lines below index up to 2 and would read past the end of a
    // shorter log.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[HookServer] Received permission request");
    EXPECT_EQ(lines[1], "[HookServer] Decoded: tool=Bash, session=s1");
    // rfind with position 0 can match at the very start only, so this tests for a prefix.
    EXPECT_EQ(lines[2].rfind("[HookServer] PermissionRequest raw body: {", 0), 0u);
}

TEST_F(HookServerTest, ANewerRequestOfTheSessionDeniesTheOlderWithTheExactBytes) {
    auto first = postAsync("/hooks/permission-request", body("s1", R"(,"tool_name":"Edit")"));
    ASSERT_TRUE(waitForRequests(1));
    // Sent without a tool_name, which the store then shows as Unknown.
    auto second = postAsync("/hooks/permission-request", body("s1"));
    const PeerResponse denied = await(first);
    EXPECT_EQ(denied.body, denyJson);
    EXPECT_TRUE(log.contains("[RequestStore] Auto-denying stale request for session s1, tool: Edit"));
    ASSERT_TRUE(waitForRequests(1));
    EXPECT_EQ(store.pendingRequests().front()->toolName, "Unknown");
    EXPECT_EQ(second.wait_for(20ms), std::future_status::timeout);

    // Nobody answers the second: the store's own time-out denies it, five minutes later.
    queue.advance(299s);
    EXPECT_EQ(second.wait_for(20ms), std::future_status::timeout);
    // 299 and 1 make the 300 seconds of the time-out. The queue's clock is moved by hand, so this
    // takes no real time, and the step before shows that the denial does not come early.
    queue.advance(1s);
    EXPECT_EQ(await(second).body, denyJson);
    EXPECT_TRUE(store.pendingRequests().empty());
}

TEST_F(HookServerTest, SessionEndDeniesItsRequestKeepsPassiveEntriesAndForgetsTheSession) {
    post("/hooks/post-tool-use-failure", body("s1", R"(,"tool_name":"Bash")"));
    ASSERT_EQ(store.notifications().size(), 1u);
    // The hook carried no error field, so the message falls back to a fixed text.
    EXPECT_EQ(store.notifications()[0].message, "**Bash** failed:\n\nUnknown error");
    auto request = postAsync("/hooks/permission-request", body("s1"));
    ASSERT_TRUE(waitForRequests(1));
    // A request clears the session's entries; a passive one arriving while it waits is kept.
    EXPECT_TRUE(store.notifications().empty());
    post("/hooks/post-tool-use-failure", body("s1", R"(,"tool_name":"Read")"));
    ASSERT_EQ(store.notifications().size(), 1u);
    ASSERT_EQ(store.pendingRequests().size(), 1u);

    EXPECT_EQ(post("/hooks/session-end", body("s1")).status, 200u);
    EXPECT_EQ(await(request).body, denyJson);
    EXPECT_TRUE(store.pendingRequests().empty());
    // The failure entry outlives the session it came from, while the request and the session
    // itself are gone.
    EXPECT_EQ(store.notifications().size(), 1u);
    EXPECT_EQ(store.sessions().count("s1"), 0u);
}

// Claude Code shows its own dialog beside ours; once the user answered there, the turn goes on and
// a Stop of the session proves nothing it asked for is still waiting.
TEST_F(HookServerTest, AStopRetiresTheRequestsOfItsSessionOnly) {
    auto answeredInTheTerminal = postAsync("/hooks/permission-request", body("s1", R"(,"tool_name":"Bash")"));
    ASSERT_TRUE(waitForRequests(1));
    auto otherSession = postAsync("/hooks/permission-request", body("s2", R"(,"tool_name":"Edit")"));
    ASSERT_TRUE(waitForRequests(2));

    EXPECT_EQ(post("/hooks/stop", body("s1", R"(,"last_assistant_message":"Done.")")).status, 200u);
    // Nobody called respond for this request, so the denial can come from the stop alone.
    EXPECT_EQ(await(answeredInTheTerminal).body, denyJson);
    ASSERT_EQ(store.pendingRequests().size(), 1u);
    EXPECT_EQ(store.pendingRequests().front()->sessionId, "s2");
    EXPECT_EQ(otherSession.wait_for(20ms), std::future_status::timeout);
    // The stop itself is shown, now that nothing of the session waits.
    ASSERT_EQ(store.notifications().size(), 1u);
    EXPECT_EQ(store.notifications()[0].notificationType, "stop");
    EXPECT_EQ(store.notifications()[0].message, "Done.");

    store.pendingRequests().front()->respond(PermissionBehavior::allow);
    // The request was answered without being removed from the store: respond alone is enough to
    // resume the connection.
    EXPECT_EQ(await(otherSession).body, allowJson);
}

TEST_F(HookServerTest, NotificationTypesAndTheGenericTextFilter) {
    // The two transcripts differ only in the last text of the assistant, a question here and a
    // statement in the next. That decides what becomes of the same idle prompt.
    const std::string question = transcript(
        "q.jsonl", R"({"type":"assistant","message":{"content":[{"type":"text","text":"Which one?  "}]}})"
                   "\n");
    const std::string answered = transcript(
        "a.jsonl", R"({"type":"assistant","message":{"content":[{"type":"text","text":"I fixed it."}]}})"
                   "\n");

    post(
        "/hooks/notification",
        body(
            "q",
            R"(,"notification_type":"idle_prompt","message":"Claude is waiting for your input","transcript_path":")" +
                question + "\""));
    post(
        "/hooks/notification",
        body(
            "a",
            R"(,"notification_type":"idle_prompt","message":"Claude is waiting for your input","transcript_path":")" +
                answered + "\""));
    post(
        "/hooks/notification",
        body(
            "p",
            R"(,"notification_type":"permission_prompt","message":"CLAUDE NEEDS YOUR PERMISSION to use Bash")"));
    post("/hooks/notification", body("u", R"(,"notification_type":"auth_success","message":"hello")"));

    // Four hooks leave three entries. For q the question keeps it an idle prompt, with the generic
    // text dropped. For a the statement turns it into a stop that shows the statement. For p the
    // generic permission text is recognised whatever its case and dropped as well.
    ASSERT_EQ(store.notifications().size(), 3u);
    EXPECT_EQ(store.notifications()[0].notificationType, "idle_prompt");
    EXPECT_EQ(store.notifications()[0].message, "");
    EXPECT_EQ(store.notifications()[1].notificationType, "stop");
    EXPECT_EQ(store.notifications()[1].message, "I fixed it.");
    EXPECT_EQ(store.notifications()[2].notificationType, "permission_prompt");
    EXPECT_EQ(store.notifications()[2].message, "");
    EXPECT_EQ(store.sessions().count("u"), 0u) << "an unknown type changes nothing";

    // A permission prompt leaves the session's other entries; an elicitation replaces them.
    post("/hooks/notification", body("a", R"(,"notification_type":"permission_prompt","message":"Allow?")"));
    EXPECT_EQ(store.notifications().size(), 4u);
    // Session a has two entries by now, its stop and its permission prompt. The elicitation
    // removes both and adds itself, so 4 becomes 3. Its text comes from question, as there is no
    // message.
    post("/hooks/notification", body("a", R"(,"notification_type":"elicitation_dialog","question":"Name?")"));
    ASSERT_EQ(store.notifications().size(), 3u);
    EXPECT_EQ(store.notifications().back().message, "Name?");
}

TEST_F(HookServerTest, PreToolUseClearsWaitingEntriesAndReadsThePromptOnlyUntilKnown) {
    const std::string path = transcript("t.jsonl", R"({"type":"user","message":{"content":"first prompt"}})"
                                                   "\n");
    post("/hooks/notification",
         body("s1", R"(,"notification_type":"elicitation_dialog","question":"Name?")"));
    ASSERT_EQ(store.notifications().size(), 1u);

    const std::string payload = body("s1", R"(,"tool_name":"Read","transcript_path":")" + path + "\"");
    EXPECT_EQ(post("/hooks/pre-tool-use", payload).status, 200u);
    EXPECT_TRUE(store.notifications().empty());
    // The prompt comes from a transcript read, so the test waits until it is there before
    // comparing it.
    ASSERT_TRUE(queue.runUntil([&] { return store.sessions().at("s1").lastPrompt.has_value(); }));
    EXPECT_EQ(store.sessions().at("s1").lastPrompt, "first prompt");

    // Once known, the prompt is not read again, even if the transcript moved on.
    home.write("t.jsonl", R"({"type":"user","message":{"content":"second prompt"}})"
                          "\n");
    // post returns after the lane and the queue have settled, so a second read would already have
    // shown its result below.
    post("/hooks/pre-tool-use", payload);
    EXPECT_EQ(store.sessions().at("s1").lastPrompt, "first prompt");
}

TEST_F(HookServerTest, BodyLimitIsOneMebibyteExactly) {
    // body adds its own closing brace, which lands inside the open title string and counts as
    // text. The suffix then closes the string and the object, so the whole is valid JSON.
    const std::string prefix = body("big", R"(,"notification_type":"idle_prompt","title":")");
    const std::string suffix = "\"}";
    // Built one byte too long, 1048577 in all; the erase below takes out the last x and leaves
    // exactly 1048576.
    std::string exact = prefix + std::string(1048576 - prefix.size() - suffix.size() + 1, 'x') + suffix;
    exact.erase(exact.size() - suffix.size() - 1, 1);
    ASSERT_EQ(exact.size(), 1048576u);
    EXPECT_EQ(post("/hooks/notification", exact).status, 200u);
    ASSERT_EQ(store.notifications().size(), 1u);

    const std::string over = prefix + std::string(1048577 - prefix.size() - suffix.size(), 'x') + suffix;
    ASSERT_EQ(over.size(), 1048577u);
    const auto before = log.lines().size();
    EXPECT_EQ(post("/hooks/permission-request", over).status, 413u);
    const auto lines = log.lines();
    // One new line means the body was refused before it was decoded or logged: the lines Decoded
    // and raw body are missing.
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), "[HookServer] Received permission request");
    EXPECT_TRUE(store.pendingRequests().empty());
}

TEST_F(HookServerTest, BodiesThatDoNotDecodeAnswer500AndRecordNothing) {
    // In order: no JSON, an array instead of an object, no session_id, an error that is not a
    // string, a tool_input that is not an object, and a number beyond the range of a double, which
    // ends near 1.8e308.
    const std::vector<std::string> bodies = {
        "not json",
        "[]",
        R"({"cwd":"/x"})",
        R"({"session_id":"s","cwd":"/x","error":42})",
        R"({"session_id":"s","cwd":"/x","tool_input":[1]})",
        R"({"session_id":"s","cwd":"/x","tool_input":{"n":1e400}})",
    };
    for (const auto& payload : bodies) {
        SCOPED_TRACE(payload);
        EXPECT_EQ(post("/hooks/post-tool-use-failure", payload).status, 500u);
        // Both routes refuse every body, so a field of the wrong type counts even where the route
        // has no use for it.
        EXPECT_EQ(post("/hooks/permission-request", payload).status, 500u);
    }
    EXPECT_TRUE(store.notifications().empty());
    EXPECT_TRUE(store.sessions().empty());
    EXPECT_TRUE(store.pendingRequests().empty());
}

TEST_F(HookServerTest, TwoHundredRequestsWaitAtOnceWhileHealthStillAnswers) {
    constexpr int count = 200;
    std::vector<std::future<PeerResponse>> waiting;
    // Every request has a session of its own; two in one session would replace each other and the
    // count would not reach 200.
    for (int i = 0; i < count; ++i)
        waiting.push_back(postAsync("/hooks/permission-request", body("s" + std::to_string(i))));
    ASSERT_TRUE(waitForRequests(count));
    EXPECT_EQ(peer->get("/health").status, 200u);

    // Loops over a copy, because removeRequest changes the store's list during the loop.
    for (const auto& request : std::vector(store.pendingRequests())) {
        request->respond(PermissionBehavior::deny);
        store.removeRequest(request->id);
    }
    for (auto& future : waiting)
        EXPECT_EQ(await(future).body, denyJson);
}

TEST_F(HookServerTest, ARequestWhoseClientHungUpStaysPendingUntilAnswered) {
    peer->postAndHangUp("/hooks/permission-request", body("gone"));
    ASSERT_TRUE(waitForRequests(1));
    // Well short of the 300 seconds after which the store denies a request by itself, so the
    // request is still there because hanging up does not remove it.
    queue.advance(10s);
    EXPECT_EQ(store.pendingRequests().size(), 1u);
    const auto request = store.pendingRequests().front();
    request->respond(PermissionBehavior::allow);
    store.removeRequest(request->id);
    // The server carries on serving after writing to the closed connection.
    EXPECT_EQ(peer->get("/health").status, 200u);
}

TEST_F(HookServerTest, AnExceptionInARouteOrALaneIsLoggedAndServingGoesOn) {
    // Thrown while a route handles its body: that exchange is answered 500.
    serverQueue.accepted = 0;
    EXPECT_EQ(post("/panel/toggle", "").status, 500u);
    EXPECT_TRUE(log.contains("[HookServer] /panel/toggle failed: main queue out of memory"));

    // Thrown in the session's lane after an event was answered: logged, and the lane goes on.
    EXPECT_EQ(post("/hooks/stop", body("s1")).status, 200u);
    EXPECT_TRUE(log.contains("[HookServer] Error in the work of a hook: main queue out of memory"));
    // A request that cannot reach the store is answered 500 instead of being held with nobody to see it.
    EXPECT_EQ(post("/hooks/permission-request", body("s1", R"(,"tool_name":"Bash")")).status, 500u);

    serverQueue.accepted = -1;
    EXPECT_EQ(peer->get("/health").status, 200u);
    EXPECT_EQ(post("/hooks/stop", body("s2", R"(,"last_assistant_message":"Done.")")).status, 200u);
    // The stop of s1 was lost with its failed post and is not made up for later, so s2 is the one
    // entry.
    ASSERT_EQ(store.notifications().size(), 1u);
    EXPECT_EQ(store.notifications()[0].sessionId, "s2");
}

// The server's loop only deals with sockets: a transcript that takes long to read (a first read of a
// long session) holds up neither the health check nor another session, not even its store work.
TEST(HookServerLanes, ASlowTranscriptReadHoldsUpNeitherHealthNorAnotherSession) {
    test::StoreEnvironment environment;
    test::LogCapture log;
    // The test decides when the slow read ends. The promise, the future and the flag stand before
    // the server because the reader refers to them and has to find them alive.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> reading{false};
    HookServer::Options options = HookServerTest::options();
    options.readTranscript = [&](const std::string& path) {
        if (path == "/slow.jsonl") {
            reading = true;
            released.wait();
        }
        return TranscriptSummary{};
    };
    HookServer server(environment.store, environment.queue, environment.queue, options);
    ASSERT_TRUE(server.bind().ok());
    std::thread thread([&] { server.run(); });
    test::TestPeer slowSession(server.port(), token), otherSession(server.port(), token);

    // This returns although the read is still blocked, which shows that a stop is answered without
    // waiting for its transcript.
    EXPECT_EQ(slowSession.post("/hooks/stop", body("s1", R"(,"transcript_path":"/slow.jsonl")")).status,
              200u);
    // The checks below prove something only if the read has really begun. eventually is used and
    // not runUntil, as nothing needs the main thread yet.
    ASSERT_TRUE(test::eventually([&] { return reading.load(); }));

    EXPECT_EQ(otherSession.get("/health").status, 200u);
    EXPECT_EQ(
        otherSession.post("/hooks/pre-tool-use", body("s2", R"(,"transcript_path":"/other.jsonl")")).status,
        200u);
    // Goes through the main queue as well, so the lane of s2 has finished its own read while that
    // of s1 stands still.
    EXPECT_TRUE(environment.queue.runUntil([&] { return environment.store.sessions().count("s2") == 1; }));
    EXPECT_TRUE(environment.store.notifications().empty())
        << "the slow session's stop arrived before its read ended";

    release.set_value();
    EXPECT_TRUE(environment.queue.runUntil([&] { return environment.store.notifications().size() == 1; }));
    EXPECT_EQ(environment.store.notifications()[0].sessionId, "s1");
    server.stop();
    thread.join();
}

// A connection waiting for its next request belongs to the server: when the server goes, so does the
// connection, and the client sees it close (it used to stay open, with the server's memory, forever).
TEST(HookServerShutdown, AServerThatGoesClosesItsIdleConnections) {
    test::StoreEnvironment environment;
    test::LogCapture log;
    // Held by pointer, so the test can destroy the server while the client's socket lives on.
    auto server = std::make_unique<HookServer>(environment.store, environment.queue, environment.queue,
                                               HookServerTest::options());
    ASSERT_TRUE(server->bind().ok());
    std::thread thread([&] { server->run(); });

    boost::asio::io_context context;
    boost::asio::ip::tcp::socket client(context);
    client.connect({boost::asio::ip::make_address("127.0.0.1"), server->port()});
    // HTTP/1.1 without a Connection header asks to keep the connection open, which leaves it idle
    // after the answer.
    const std::string request = "GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n";
    boost::asio::write(client, boost::asio::buffer(request));
    std::string answer(512, '\0');
    ASSERT_GT(client.read_some(boost::asio::buffer(answer)), 0u);  // kept alive for the next request

    // The order is fixed: stop makes run() return, join waits for that, and only then may the
    // server be destroyed.
    server->stop();
    thread.join();
    server.reset();

    // A short wait for the end of the stream; no answer within it means the connection lives on.
    timeval wait{2, 0};
    ::setsockopt(client.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char byte = 0;
    // recv gives 0 when the other side has closed the stream in order. When the two seconds run
    // out it gives -1, so a connection left open fails the test and does not hang it.
    EXPECT_EQ(::recv(client.native_handle(), &byte, 1, 0), 0) << "the connection was not closed";
}

}  // namespace
}  // namespace kestrine
