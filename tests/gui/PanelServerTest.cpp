// The whole panel against the real hook server: a simulated Claude Code posts permission requests
// over HTTP and receives what the user chose in the panel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <future>
#include <thread>

#include "TestPeer.h"
#include "core/models/PendingRequest.h"
#include "core/panel/PanelActions.h"
#include "core/prefs/BodyStyleSettings.h"
#include "gui/panel/ContentView.h"
#include "gui/panel/PanelKeyFilter.h"
#include "gui/panel/RequestDetailView.h"
#include "server/HookServer.h"
#include "support/QuietAgentTerminal.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;

// The server's options and the peer both take this value, so the peer's posts carry the token that
// the server was given.
const std::string token(64, 'a');
// Compared with the response as a whole string, so the order of the keys and the absence of spaces
// count too.
const std::string allowJson =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})";
const std::string denyJson =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny"}}})";
// Sent with a request and compared after parsing, so here the spacing and the order of keys do not
// matter.
const std::string suggestions =
    R"([{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"npm test:*"}],"behavior":"allow","destination":"localSettings"}])";

// Three kinds of thread meet here: the server runs on its own, each simulated agent posts from
// another, and the test's thread plays the main thread by running the queue and handling Qt
// events. The store and the queue come from StoreEnvironment.
class PanelServerTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    static HookServer::Options options() {
        HookServer::Options options;
        // Port 0 lets the system choose a free port, so the tests cannot collide with a running
        // server. The peer asks for the number after the bind.
        options.port = 0;
        options.connection.token = token;
        return options;
    }

    void SetUp() override {
        // Binding comes before the thread and the peer, as server.port() has a real number only
        // once the socket is bound.
        ASSERT_TRUE(server.bind().ok());
        thread = std::thread([this] { server.run(); });
        peer = std::make_unique<test::TestPeer>(server.port(), token);
        defaults.set("hasCompletedSetup", true);  // no welcome card over the panel
        view = std::make_unique<ContentView>(actions, queue, bodyStyle);
        keys = std::make_unique<PanelKeyFilter>(view.get());
        // Installed on the application, so the filter sees key presses before the widget they are
        // meant for.
        qApp->installEventFilter(keys.get());
        view->resize(900, 620);
        view->show();
        view->contentShown();
    }

    void TearDown() override {
        // The filter goes before the view because it was built with a pointer to it. Qt removes a
        // destroyed filter from the application by itself.
        keys.reset();
        view.reset();
        QApplication::processEvents();
        // Stopping makes run() return, without which the join would wait for ever.
        server.stop();
        thread.join();
    }

    // Posts from a thread of its own, since the post blocks until the panel has answered and this
    // thread has to go on to give that answer. `extra` is pasted in before the closing brace, so
    // it must be empty or begin with a comma.
    std::future<test::PeerResponse> ask(const std::string& session, const std::string& extra) {
        const std::string body = R"({"session_id":")" + session +
                                 R"(","cwd":"/work/api","tool_name":"Bash",)" +
                                 R"("tool_input":{"command":"npm test"})" + extra + "}";
        return std::async(std::launch::async,
                          [this, body] { return peer->post("/hooks/permission-request", body); });
    }

    // Plays the main thread until the store holds `count` requests, drawing the panel as it goes.
    void waitForRequests(std::size_t count) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(queue.runUntil([&] { return store.pendingRequests().size() == count; }));
        QApplication::processEvents();
    }

    test::PeerResponse answerOf(std::future<test::PeerResponse>& future) {
        // Polls with a zero wait, so that the queue keeps running until the response is in. It is
        // an EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(queue.runUntil([&] { return future.wait_for(0s) == std::future_status::ready; }));
        return future.get();
    }

    void pressOnPanel(Qt::Key key) {
        view->setFocus();
        QTest::keyClick(view.get(), key);
        QApplication::processEvents();
    }

    BodyStyleSettings bodyStyle{defaults};
    test::QuietAgentTerminal terminal;
    PanelActions actions{store, queue, [] {}, terminal};
    // The same queue is passed twice, so runUntil plays the work that the server posts through
    // either parameter.
    HookServer server{store, queue, queue, options()};
    std::thread thread;
    std::unique_ptr<test::TestPeer> peer;
    std::unique_ptr<ContentView> view;
    std::unique_ptr<PanelKeyFilter> keys;
};

TEST_F(PanelServerTest, ReturnOnThePanelAllowsTheWaitingPeer) {
    auto waiting = ask("s1", "");
    waitForRequests(1);
    // The cast gives null if the panel shows anything but a request, and then the key press would
    // prove nothing.
    ASSERT_NE(qobject_cast<RequestDetailView*>(view->detail()), nullptr);
    pressOnPanel(Qt::Key_Return);
    const test::PeerResponse response = answerOf(waiting);
    EXPECT_EQ(response.status, 200u);
    EXPECT_EQ(response.body, allowJson);
    EXPECT_TRUE(store.pendingRequests().empty());
}

TEST_F(PanelServerTest, ReturnAllowsOnceEvenWhenARuleIsProposedAndAlwaysSendsItBack) {
    // Claude Code proposes a rule with every Bash request; Return must not grant it.
    auto once = ask("s1", R"(,"permission_suggestions":)" + suggestions);
    waitForRequests(1);
    pressOnPanel(Qt::Key_Return);
    EXPECT_EQ(answerOf(once).body, allowJson);

    auto always = ask("s2", R"(,"permission_suggestions":)" + suggestions);
    waitForRequests(1);
    pressOnPanel(Qt::Key_Right);  // Allow -> Always
    pressOnPanel(Qt::Key_Return);
    const test::PeerResponse response = answerOf(always);
    const auto answer = nlohmann::json::parse(response.body);
    const auto& decision = answer.at("hookSpecificOutput").at("decision");
    EXPECT_EQ(decision.at("behavior"), "allow");
    // The proposed rule comes back unchanged, and only for Always; the plain Return above had an
    // answer without it.
    EXPECT_EQ(decision.at("updatedPermissions"), nlohmann::json::parse(suggestions));
}

TEST_F(PanelServerTest, ANewerRequestOfTheSessionReplacesTheDetailAndDeniesTheOlder) {
    auto older = ask("s1", "");
    waitForRequests(1);
    auto* first = qobject_cast<RequestDetailView*>(view->detail());
    ASSERT_NE(first, nullptr);
    // Copied now, because the first detail view may be gone once the newer request takes its
    // place.
    const std::string firstId = first->request()->id;

    auto newer = ask("s1", R"(,"tool_input":{"command":"npm run build"})");
    // waitForRequests(1) would not do here: the older request already makes the count 1, so it
    // would return before the newer one arrived. A changed id at the front shows that the
    // replacement has happened.
    ASSERT_TRUE(queue.runUntil(
        [&] { return !store.pendingRequests().empty() && store.pendingRequests().front()->id != firstId; }));
    QApplication::processEvents();
    // No key has been pressed yet, so this denial comes from the replacement and not from the
    // user.
    EXPECT_EQ(answerOf(older).body, denyJson);
    auto* second = qobject_cast<RequestDetailView*>(view->detail());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->request()->id, firstId);

    pressOnPanel(Qt::Key_Left);  // Allow -> Deny
    pressOnPanel(Qt::Key_Return);
    EXPECT_EQ(answerOf(newer).body, denyJson);
}

}  // namespace
}  // namespace kestrine
