/*
 * Puts a running HookServer under load over loopback and checks that every held permission request
 * gets its own answer, once. One thread runs the server, one runs the client's io_context with the
 * sockets of the peers and senders, and the test's own thread plays the main thread by running the
 * queue. A HeldPeer sends one request and keeps counting answers, while an EventSender sends its
 * hooks one after another. Results reach the test through atomic counters, and sockets are started
 * by tasks posted to the client thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "TestPeer.h"
#include "server/HookServer.h"
#include "support/LogCapture.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

const std::string token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string denyJson =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"deny"}}})";
const std::string allowJson =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})";

// The body must be set before prepare_payload, which derives Content-Length from it. Version 11 is
// HTTP/1.1, where a connection stays open by default, so one socket can carry many of these.
http::request<http::string_body> hookRequest(const std::string& target, const std::string& body) {
    http::request<http::string_body> request(http::verb::post, target, 11);
    request.set(http::field::host, "127.0.0.1");
    request.set("X-Kestrine-Token", token);
    request.set(http::field::content_type, "application/json");
    request.body() = body;
    request.prepare_payload();
    return request;
}

// A Claude Code session waiting on one permission request. Counts every answer that arrives on its
// connection: a second one would be an answer given twice.
class HeldPeer : public std::enable_shared_from_this<HeldPeer> {
public:
    HeldPeer(net::io_context& context, std::string body)
        : socket_(context), request_(hookRequest("/hooks/permission-request", std::move(body))) {}

    // Each handler holds a shared_ptr to the peer, so socket, buffer and messages outlive the
    // operation using them. On an error the chain just stops: answers stays as it was and the
    // waiting test runs into its time limit.
    void start(const tcp::endpoint& server) {
        socket_.async_connect(server, [self = shared_from_this()](beast::error_code error) {
            if (error)
                return;
            http::async_write(self->socket_, self->request_, [self](beast::error_code error, std::size_t) {
                if (!error)
                    self->read();
            });
        });
    }
    void close() {
        beast::error_code ignored;
        socket_.close(ignored);
    }

    // Counted on the client thread, read on the test's thread. Once that thread sees a value above
    // zero it may read body, since no later answer writes it again.
    std::atomic<int> answers{0};
    std::string body;  // of the first answer; written before `answers` counts it

private:
    // Asks for the next answer as soon as one has arrived, so that a second one would be counted.
    // response_ is emptied first because Beast wants a message without earlier contents; buffer_
    // is kept, as it may already hold the start of the next answer.
    void read() {
        response_ = {};
        http::async_read(socket_, buffer_, response_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) {
                             if (error)
                                 return;
                             if (self->answers.load() == 0)
                                 self->body = self->response_.body();
                             ++self->answers;
                             self->read();
                         });
    }

    tcp::socket socket_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    http::response<http::string_body> response_;
};

// A session's stream of other hooks over one keep-alive connection, each sent once the last was answered.
class EventSender : public std::enable_shared_from_this<EventSender> {
public:
    EventSender(net::io_context& context, std::vector<http::request<http::string_body>> requests)
        : socket_(context), requests_(std::move(requests)) {}

    void start(const tcp::endpoint& server) {
        socket_.async_connect(server, [self = shared_from_this()](beast::error_code error) {
            if (!error)
                self->next();
        });
    }

    std::atomic<std::size_t> answered{0};

private:
    // Goes round as write, read, count, next. An error or a status other than 200 ends the round
    // early; answered then stays below the number of requests and the test's wait fails.
    void next() {
        if (sent_ == requests_.size())
            return;
        http::async_write(socket_, requests_[sent_++],
                          [self = shared_from_this()](beast::error_code error, std::size_t) {
                              if (error)
                                  return;
                              self->response_ = {};
                              http::async_read(self->socket_, self->buffer_, self->response_,
                                               [self](beast::error_code error, std::size_t) {
                                                   if (error || self->response_.result_int() != 200)
                                                       return;
                                                   ++self->answered;
                                                   self->next();
                                               });
                          });
    }

    tcp::socket socket_;
    beast::flat_buffer buffer_;
    std::vector<http::request<http::string_body>> requests_;
    std::size_t sent_ = 0;
    http::response<http::string_body> response_;
};

// Pastes both values in unescaped, so they must hold no quotes or backslashes.
std::string permissionBody(const std::string& session, const std::string& command) {
    return R"({"session_id":")" + session + R"(","cwd":"/work/)" + session +
           R"(","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":")" +
           command + "\"}}";
}

// A thousand sessions wait on the panel at once while fifty of them keep sending ten thousand other
// hooks; a hundred of the thousand first had an older request, which the newer one replaces. The
// main thread then answers every waiting request, in a shuffled order: each peer gets exactly one
// answer, the one given to it.
TEST(HookServerLoad, AThousandHeldRequestsAndTenThousandEventsEachGetExactlyTheirOneAnswer) {
    // 50 talkers with 200 events each make the 10000 events. held / talkers is 20, so the talkers
    // speak for s0, s20 and so on up to s980, sessions that also have a request waiting.
    constexpr int held = 1000, replaced = 100, talkers = 50, eventsEach = 200;
    test::StoreEnvironment environment;
    test::LogCapture log;
    HookServer::Options options;
    options.port = 0;
    options.alsoIpv6Loopback = false;
    options.connection.token = token;
    HookServer server(environment.store, environment.queue, environment.queue, options);
    ASSERT_TRUE(server.bind().ok());
    std::thread serverThread([&] { server.run(); });

    net::io_context client;
    // Without this guard run() could return before the first peer is posted, and no peer would
    // ever start.
    auto work = net::make_work_guard(client);
    std::thread clientThread([&] { client.run(); });
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), server.port());
    const auto session = [](int n) { return "s" + std::to_string(n); };
    RequestStore& store = environment.store;
    test::ManualMainQueue& queue = environment.queue;

    std::vector<std::shared_ptr<HeldPeer>> older;
    for (int n = 0; n < replaced; ++n)
        older.push_back(std::make_shared<HeldPeer>(client, permissionBody(session(n), "old")));
    for (auto& peer : older)
        net::post(client, [peer, endpoint] { peer->start(endpoint); });
    // All 100 old requests must be in the store before a new one is sent. Otherwise an old one
    // could arrive last and replace the new one of its session.
    ASSERT_TRUE(
        queue.runUntil([&] { return store.pendingRequests().size() == replaced; }, std::chrono::seconds(60)));

    std::vector<std::shared_ptr<HeldPeer>> peers;
    for (int n = 0; n < held; ++n)
        peers.push_back(std::make_shared<HeldPeer>(client, permissionBody(session(n), "new")));
    std::vector<std::shared_ptr<EventSender>> senders;
    for (int t = 0; t < talkers; ++t) {
        std::vector<http::request<http::string_body>> events;
        for (int e = 0; e < eventsEach; ++e) {
            // Left without its closing brace; both branches below add their own fields and the
            // brace.
            const std::string base =
                R"({"session_id":")" + session(t * (held / talkers)) + R"(","cwd":"/work")";
            // The last of every four events is a notification: 150 tool hooks and 50 notifications
            // per sender.
            events.push_back(
                e % 4 == 3 ? hookRequest("/hooks/notification",
                                         base + R"(,"notification_type":"idle_prompt","message":"Go on?"})")
                           : hookRequest("/hooks/pre-tool-use", base + R"(,"tool_name":"Read"})"));
        }
        senders.push_back(std::make_shared<EventSender>(client, std::move(events)));
    }
    for (auto& peer : peers)
        net::post(client, [peer, endpoint] { peer->start(endpoint); });
    for (auto& sender : senders)
        net::post(client, [sender, endpoint] { sender->start(endpoint); });

    const auto eventsAnswered = [&] {
        std::size_t total = 0;
        for (const auto& sender : senders)
            total += sender->answered.load();
        return total;
    };
    // The count alone is not enough: 900 new requests and 100 old ones not yet replaced also make
    // 1000. So the command of each is checked as well.
    const auto allHeld = [&] {
        if (store.pendingRequests().size() != held)
            return false;
        return std::all_of(
            store.pendingRequests().begin(), store.pendingRequests().end(),
            [](const auto& request) { return request->toolInput.at("command").description() == "new"; });
    };
    // An answered event does not prove that the store work behind it is done, so the server's work
    // in flight must have ended too.
    ASSERT_TRUE(queue.runUntil(
        [&] { return allHeld() && eventsAnswered() == talkers * eventsEach && !server.hasWorkInFlight(); },
        std::chrono::seconds(120)))
        << store.pendingRequests().size() << " held, " << eventsAnswered() << " events answered";
    EXPECT_EQ(test::TestPeer(server.port(), token).get("/health").status, 200u);

    // Every replaced request was denied by its newer one.
    for (const auto& peer : older) {
        ASSERT_TRUE(queue.runUntil([&] { return peer->answers.load() > 0; }));
        EXPECT_EQ(peer->body, denyJson);
    }

    // A copy, since removeRequest below changes the store's own list.
    std::vector<std::shared_ptr<PendingRequest>> waiting = store.pendingRequests();
    // The seed fixes the shuffle, but the order it starts from still depends on which requests
    // arrived first. That is why expected is filled by session and not by position.
    std::shuffle(waiting.begin(), waiting.end(), std::mt19937(20261216));
    std::map<std::string, std::string> expected;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        // Indexes 0, 3, 6 and so on up to 999 are denied, 334 in all, and the other 666 are
        // allowed. Mixed answers let a mix-up between peers show in the body.
        const bool allow = i % 3 != 0;
        expected[waiting[i]->sessionId] = allow ? allowJson : denyJson;
        waiting[i]->respond(allow ? PermissionBehavior::allow : PermissionBehavior::deny);
        store.removeRequest(waiting[i]->id);
    }
    const auto allAnswered = [&] {
        return std::all_of(peers.begin(), peers.end(),
                           [](const auto& peer) { return peer->answers.load() > 0; });
    };
    ASSERT_TRUE(queue.runUntil(allAnswered, std::chrono::seconds(60)));
    // Room for an answer given twice to arrive before the count.
    EXPECT_EQ(test::TestPeer(server.port(), token).get("/health").status, 200u);
    for (int n = 0; n < held; ++n) {
        EXPECT_EQ(peers[n]->answers.load(), 1) << session(n);
        EXPECT_EQ(peers[n]->body, expected[session(n)]) << session(n);
    }
    // The answer to the newer request must not reach the older connection as well.
    for (const auto& peer : older)
        EXPECT_EQ(peer->answers.load(), 1);
    EXPECT_TRUE(store.pendingRequests().empty());

    net::post(client, [&] {
        for (auto& peer : peers)
            peer->close();
        for (auto& peer : older)
            peer->close();
    });
    work.reset();
    // Ends run() without waiting for reads that are still open, so the join below can finish.
    client.stop();
    clientThread.join();
    server.stop();
    serverThread.join();
}

}  // namespace
}  // namespace kestrine
