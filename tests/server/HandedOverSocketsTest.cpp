/*
 * Tests a server that is given listening sockets already open instead of an address to bind.
 * Helpers make real sockets on ports the system picks and release them as bare descriptors; the
 * fixture passes these to the server and runs it on its own thread, while the test acts as the
 * client over blocking connections. Good sockets must be served, bad ones closed and logged, and a
 * start with no usable socket must fail.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/HookServer.h"
#include "support/LogCapture.h"
#include "support/StoreEnvironment.h"

namespace kestrine {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// A socket as the service manager would hand it over: made here, passed on as a bare descriptor.
struct HandedSocket {
    // A plain number that nothing in this struct closes.
    int fd = -1;
    // Port 0 means that no TCP client can reach the socket, and the refusal test then skips
    // connecting.
    tcp::endpoint endpoint;  // where a client reaches it (a wildcard address is reached on loopback)
};

// Binding to port 0 lets the system choose a free port, which is read back while the acceptor
// still owns the socket. With `listen` false the socket is bound but accepts no connections.
// release() gives up the descriptor without closing it, so it outlives the acceptor.
HandedSocket listeningOn(net::io_context& context, const net::ip::address& address, bool listen = true) {
    tcp::acceptor acceptor(context, tcp::endpoint(address, 0).protocol());
    if (address.is_v6())
        acceptor.set_option(net::ip::v6_only(true));
    acceptor.bind({address, 0});
    if (listen)
        acceptor.listen();
    const unsigned short port = acceptor.local_endpoint().port();
    const auto reached =
        address.is_unspecified() ? net::ip::address(net::ip::address_v4::loopback()) : address;
    return {acceptor.release(), {reached, port}};
}

// The endpoint says port 0 although the socket has a real UDP port, because a TCP client could not
// use it.
HandedSocket udpOnLoopback(net::io_context& context) {
    net::ip::udp::socket socket(context, {net::ip::address_v4::loopback(), 0});
    return {socket.release(), {net::ip::address_v4::loopback(), 0}};
}

// Binds as well as opens, since a system may offer IPv6 sockets yet have no loopback address for
// them.
bool hasIpv6Loopback(net::io_context& context) {
    boost::system::error_code error;
    tcp::acceptor probe(context);
    probe.open(tcp::v6(), error);
    if (!error)
        probe.bind({net::ip::address_v6::loopback(), 0}, error);
    return !error;
}

// The whole answer to GET /health at `endpoint`, or none when the connection is refused.
std::optional<std::string> health(const tcp::endpoint& endpoint) {
    net::io_context context;
    tcp::socket socket(context);
    boost::system::error_code error;
    socket.connect(endpoint, error);
    if (error)
        return std::nullopt;
    const std::string request = "GET /health HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    net::write(socket, net::buffer(request));
    std::string answer;
    // Reads until the server closes, which the request's "Connection: close" asks for. The end of
    // the stream arrives as an error, so it is collected here rather than thrown, and not
    // examined.
    net::read(socket, net::dynamic_buffer(answer), error);
    return answer;
}

bool answersHealth(const tcp::endpoint& endpoint) {
    const auto answer = health(endpoint);
    return answer && answer->starts_with("HTTP/1.1 200 OK") && answer->ends_with(R"({"status":"ok"})");
}

class HandedOverSockets : public testing::Test, protected test::StoreEnvironment {
protected:
    // A server that was handed `sockets`, and was told to bind an address it must not touch.
    Status start(const std::vector<HandedSocket>& sockets) {
        HookServer::Options options;
        // This cannot be bound, so a start that succeeds must have used the sockets.
        options.hostname = "not an address";
        for (const auto& socket : sockets)
            options.listeningSockets.push_back(socket.fd);
        server.emplace(store, queue, queue, options);
        const Status bound = server->bind();
        // The thread exists only after a successful bind, which is why TearDown() asks whether it
        // is joinable.
        if (bound)
            thread = std::thread([this] { server->run(); });
        return bound;
    }

    void TearDown() override {
        // stop() must come before join(), which waits for run() to return.
        if (server)
            server->stop();
        if (thread.joinable())
            thread.join();
    }

    test::LogCapture log;
    net::io_context context;
    std::optional<HookServer> server;
    std::thread thread;
};

TEST_F(HandedOverSockets, AnsweredThroughTheSocketsInsteadOfBinding) {
    std::vector<HandedSocket> sockets{listeningOn(context, net::ip::address_v4::loopback())};
    if (hasIpv6Loopback(context))
        sockets.push_back(listeningOn(context, net::ip::address_v6::loopback()));

    ASSERT_TRUE(start(sockets).ok());
    // Each socket has its own port; port() reports that of the first one served.
    EXPECT_EQ(server->port(), sockets[0].endpoint.port());
    for (const auto& socket : sockets)
        EXPECT_TRUE(answersHealth(socket.endpoint)) << socket.endpoint;
    EXPECT_TRUE(log.contains("Serving the sockets handed over by the service manager: 127.0.0.1:" +
                             std::to_string(sockets[0].endpoint.port())));
}

// Clients that connected before the server started (the first hook, which made the service manager
// start us) wait in the socket's queue and are answered once it is served.
TEST_F(HandedOverSockets, AClientThatConnectedBeforeTheStartIsAnswered) {
    const HandedSocket socket = listeningOn(context, net::ip::address_v4::loopback());
    tcp::socket early(context);
    // The system completes the connection from the listening queue, so neither this nor the write
    // below needs a server running yet.
    early.connect(socket.endpoint);
    const std::string request = "GET /health HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    net::write(early, net::buffer(request));

    ASSERT_TRUE(start({socket}).ok());
    std::string answer;
    boost::system::error_code error;
    net::read(early, net::dynamic_buffer(answer), error);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK")) << answer;
}

// What the server refuses to serve, it closes: a client then meets a closed port, as without Kestrine,
// instead of waiting in a queue nobody reads.
struct Refused {
    const char* name;
    std::function<HandedSocket(net::io_context&)> make;
    const char* reason;
};

class HandedOverSocketsRefused : public HandedOverSockets, public testing::WithParamInterface<Refused> {};

// The bad socket is handed over first, so refusing it must not end the handling of those after it,
// nor may its port be the one reported.
TEST_P(HandedOverSocketsRefused, AreClosedAndTheGoodOnesStillServed) {
    const HandedSocket bad = GetParam().make(context);
    const HandedSocket good = listeningOn(context, net::ip::address_v4::loopback());

    ASSERT_TRUE(start({bad, good}).ok());
    const std::string refusal = "Not serving the handed-over socket " + std::to_string(bad.fd) + ": ";
    EXPECT_TRUE(log.contains(refusal)) << testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains(GetParam().reason)) << testing::PrintToString(log.lines());
    // F_GETFD fails on a closed descriptor. This has to precede the health() calls, whose new
    // sockets could be given the freed number and make it look open.
    EXPECT_EQ(::fcntl(bad.fd, F_GETFD), -1) << "the refused socket was left open";
    if (bad.endpoint.port() != 0)
        EXPECT_EQ(health(bad.endpoint), std::nullopt);
    EXPECT_TRUE(answersHealth(good.endpoint));
    EXPECT_EQ(server->port(), good.endpoint.port());
}

// Each case departs from a good socket in its own way: address, listening state, type, or not
// being a socket at all. The names become part of the test names, so they may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sockets, HandedOverSocketsRefused,
    testing::Values(
        Refused{"AnyAddress", [](net::io_context& c) { return listeningOn(c, net::ip::address_v4::any()); },
                "is not a loopback address"},
        Refused{"NotListening",
                [](net::io_context& c) { return listeningOn(c, net::ip::address_v4::loopback(), false); },
                "not a listening TCP socket"},
        Refused{"Datagram", udpOnLoopback, "not a listening TCP socket"},
        Refused{"NotASocket",
                [](net::io_context&) {
                    // The default endpoint has port 0, so no connection is tried.
                    return HandedSocket{::open("/dev/null", O_RDONLY | O_CLOEXEC), {}};
                },
                "not a socket"}),
    [](const testing::TestParamInfo<Refused>& info) { return info.param.name; });

// The same wildcard socket that is merely skipped beside a good one is fatal alone. No server
// thread is started here.
TEST_F(HandedOverSockets, NothingServableFailsTheStart) {
    const HandedSocket bad = listeningOn(context, net::ip::address_v4::any());
    const Status started = start({bad});
    EXPECT_FALSE(started.ok());
    EXPECT_EQ(started.message(), "None of the 1 sockets handed over by the service manager can serve hooks");
}

}  // namespace
}  // namespace kestrine
