#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "Flooder.h"
#include "TestPeer.h"
#include "core/terminal/ProcProcessInspector.h"
#include "server/HookServer.h"
#include "support/Eventually.h"
#include "support/LogCapture.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;

const std::string token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string allowJson =
    R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})";
constexpr uid_t nobody = 65534;

std::string stopRequest(const std::string& session) {
    const std::string body =
        R"({"session_id":")" + session + R"(","cwd":"/work","last_assistant_message":"Done."})";
    return "POST /hooks/stop HTTP/1.1\r\nHost: localhost\r\nX-Kestrine-Token: " + token +
           "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A client socket of our own, made before the test takes descriptors away: it stands for an agent,
// another process, whose descriptors the server's shortage leaves alone. Reads give up after a while
// instead of hanging the test when nothing comes.
class RawClient {
public:
    RawClient() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        const timeval wait{20, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connect(unsigned short port) {
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    bool send(const std::string& text) {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    }

    // Everything until the server closes; nothing when the wait runs out first.
    std::optional<std::string> readToEnd() {
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n == 0)
                return text;
            if (n < 0)
                return errno == ECONNRESET ? std::optional<std::string>(text) : std::nullopt;
            text.append(buffer, n);
        }
    }

    // The answer's status line, once the server has closed; empty when no answer came.
    std::string exchange(unsigned short port, const std::string& request) {
        if (!connect(port) || !send(request))
            return "";
        const auto answer = readToEnd();
        return answer ? answer->substr(0, answer->find("\r\n")) : "";
    }

private:
    int fd_;
};

std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// This process may open only `headroom` more descriptors until the end of the scope. The server in
// it then runs short the way the app did under a flood.
class FewDescriptors {
public:
    explicit FewDescriptors(std::size_t headroom) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = openDescriptors() + headroom;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

class ConnectionFloodTest : public ::testing::Test, protected test::StoreEnvironment {
protected:
    void start(HookServer::Options options) {
        options.port = 0;
        options.alsoIpv6Loopback = false;
        options.connection.token = token;
        // The app looks peers up in /proc as well.
        options.peerUser = ProcProcessInspector::userAtOtherEnd;
        server = std::make_unique<HookServer>(store, queue, queue, std::move(options));
        ASSERT_TRUE(server->bind().ok());
        thread = std::thread([this] { server->run(); });
    }

    void TearDown() override {
        if (server) {
            server->stop();
            thread.join();
        }
    }

    // The status line of `client`'s Stop hook, while this thread plays the main thread.
    std::string stop(RawClient& client, const std::string& session) {
        auto answer = std::async(std::launch::async,
                                 [&] { return client.exchange(server->port(), stopRequest(session)); });
        EXPECT_TRUE(queue.runUntil([&] { return answer.wait_for(0s) == std::future_status::ready; }, 30s));
        return answer.get();
    }

    test::LogCapture log;
    std::unique_ptr<HookServer> server;
    std::thread thread;
};

// A local user holds far more idle connections than the server allows, or than the process has
// descriptors for. The agents of the app's own user still get every hook answered, and the flood
// keeps no more connections than its share.
TEST_F(ConnectionFloodTest, IdleConnectionsBeyondTheLimitsNeverKeepOurHooksOut) {
    struct Case {
        const char* name;
        std::optional<uid_t> flooder;  // another user, or this one
        std::size_t total;
        bool fewDescriptors;
        int heldAtMost;  // of the flood's connections, once our hooks are answered
    };
    constexpr std::size_t headroom = 48;
    const Case cases[] = {
        {"this user, beyond the total", std::nullopt, 8, false, 8},
        {"this user, beyond the descriptors", std::nullopt, 4096, true, int(headroom)},
        {"another user, beyond its share", nobody, 8, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string run = std::to_string(&c - cases);
        if (c.flooder && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": opening connections as another user needs root\n";
            continue;
        }
        const std::size_t notified = store.notifications().size();
        HookServer::Options options;
        options.limits = {c.total, 2, 2, 16};
        // Only the limits may close the flood's connections here, not the deadlines.
        options.connection.headTimeout = 1h;
        options.connection.ioTimeout = 1h;
        start(options);
        RawClient hooks[3];
        {
            std::optional<FewDescriptors> few;
            if (c.fewDescriptors)
                few.emplace(headroom);
            test::Flooder flood(server->port(), 300, c.flooder);
            ASSERT_EQ(flood.opened(), 300);
            for (int n = 0; n < 3; ++n)
                EXPECT_EQ(stop(hooks[n], run + "-" + std::to_string(n)), "HTTP/1.1 200 OK") << "hook " << n;
            EXPECT_TRUE(test::eventually([&] { return flood.stillOpen() <= c.heldAtMost; }))
                << flood.stillOpen() << " of the flood's connections still open";
        }
        EXPECT_TRUE(queue.runUntil([&] { return store.notifications().size() == notified + 3; }));
        TearDown();
        server.reset();
    }
}

// Another user holds all that other users may. The app's own agents then wait on more permission
// requests than the total leaves them: the stranger's idle connections make room, the held ones
// stay, and a Stop hook still gets through.
TEST_F(ConnectionFloodTest, OurAgentsGetThroughWhileAnotherUserHoldsItsWholeShare) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "opening connections as another user needs root";
    HookServer::Options options;
    options.limits = {6, 4, 4, 16};
    start(options);
    test::Flooder stranger(server->port(), 4, nobody);
    ASSERT_EQ(stranger.opened(), 4);
    // Its four fit its share; more than that it is never given.
    test::Flooder more(server->port(), 20, nobody);
    EXPECT_TRUE(test::eventually([&] { return more.stillOpen() == 0; }));
    EXPECT_EQ(stranger.stillOpen(), 4);

    const test::TestPeer peer(server->port(), token);
    std::vector<std::future<test::PeerResponse>> held;
    for (int n = 0; n < 5; ++n) {
        const std::string body = R"({"session_id":"p)" + std::to_string(n) +
                                 R"(","cwd":"/work","tool_name":"Bash","tool_input":{"command":"ls"}})";
        held.push_back(std::async(std::launch::async,
                                  [&peer, body] { return peer.post("/hooks/permission-request", body); }));
        ASSERT_TRUE(queue.runUntil([&] { return store.pendingRequests().size() == std::size_t(n) + 1; }));
    }
    RawClient hook;
    EXPECT_EQ(stop(hook, "s"), "HTTP/1.1 200 OK");
    EXPECT_EQ(stranger.stillOpen(), 0) << "the stranger's idle connections made room";

    for (const auto& request : store.pendingRequests())
        request->respond(PermissionBehavior::allow);
    for (auto& answer : held) {
        ASSERT_TRUE(queue.runUntil([&] { return answer.wait_for(0s) == std::future_status::ready; }));
        EXPECT_EQ(answer.get().body, allowJson);
    }
}

// A connection that has not sent a whole request head is closed once the head's short deadline has
// passed, whether it sent nothing, part of a head, or finished an exchange and went quiet. A request
// waiting on the user, which began before them all, is not.
TEST_F(ConnectionFloodTest, ConnectionsWithoutACompleteHeadAreClosedAfterTheHeadDeadline) {
    HookServer::Options options;
    options.connection.headTimeout = 50ms;
    options.connection.ioTimeout = 1h;
    start(options);
    const test::TestPeer peer(server->port(), token);
    auto waiting = std::async(std::launch::async, [&peer] {
        return peer.post(
            "/hooks/permission-request",
            R"({"session_id":"w","cwd":"/work","tool_name":"Bash","tool_input":{"command":"ls"}})");
    });
    ASSERT_TRUE(queue.runUntil([&] { return store.pendingRequests().size() == 1; }));

    const struct {
        const char* name;
        std::string sent;
        std::string answer;
    } cases[] = {
        {"nothing", "", ""},
        {"part of a head", "POST /hooks/stop HTTP/1.1\r\nHost: localhost\r\nContent-Le", ""},
        {"a whole request, then nothing", "GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
         "15\r\n\r\n{\"status\":\"ok\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client;
        ASSERT_TRUE(client.connect(server->port()));
        ASSERT_TRUE(client.send(c.sent));
        EXPECT_EQ(client.readToEnd(), c.answer) << "still open";
    }

    store.pendingRequests().front()->respond(PermissionBehavior::allow);
    ASSERT_TRUE(queue.runUntil([&] { return waiting.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(waiting.get().body, allowJson);
}

}  // namespace
}  // namespace kestrine
