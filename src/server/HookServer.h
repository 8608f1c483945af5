#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/util/Clock.h"
#include "core/util/MainQueue.h"
#include "core/util/Status.h"
#include "server/ConnectionLimits.h"
#include "server/HookConnection.h"
#include "server/HookRoutes.h"

namespace kestrine {

class RequestStore;

// The local HTTP endpoint Claude Code's hooks call. Loopback only: 127.0.0.1, and [::1] on the same
// port where the machine has it, so that hook entries written with "localhost" by older copies, which
// may resolve to either address, still reach us.
class HookServer {
public:
    struct Options {
        std::string hostname = "127.0.0.1";
        unsigned short port = 19485;
        bool alsoIpv6Loopback = true;
        // Sockets already listening, handed over by the service manager that holds the hook address
        // while we are not running: served instead of binding (the address options are then unused).
        std::vector<int> listeningSockets;
        HookConnection::Settings connection;
        ConnectionLimits::Settings limits;
        // The user at the other end of a connection, looked up as it is accepted; nothing when it
        // cannot be found, and such a peer counts as another user. Unset where the machine cannot
        // tell cheaply: every connection then counts as the app's own user's.
        std::function<std::optional<unsigned>(const ProcessInspector::Connection&)> peerUser;
        // How the routes read a transcript; empty: through the server's own transcript index.
        HookRoutes::TranscriptReader readTranscript;
    };

    HookServer(RequestStore& store, MainQueue& mainQueue, const Clock& clock, Options options);
    ~HookServer();
    HookServer(const HookServer&) = delete;
    HookServer& operator=(const HookServer&) = delete;

    // Binds the listeners, or takes over the handed-over sockets; fails when the IPv4 address cannot be
    // taken (a failure on ::1 alone is only logged), or when no handed-over socket can serve hooks.
    Status bind();
    // Serves on the calling thread until stop().
    void run();
    // bind() then run(): returns only when the server cannot run, or after stop().
    Status start();
    // Safe from any thread.
    void stop();

    // Whether work of a hook that was already answered has yet to reach the main queue.
    bool hasWorkInFlight() const { return routes_.hasWorkInFlight(); }

    // The bound port (useful when the options asked for port 0).
    unsigned short port() const { return boundPort_; }

private:
    Status adopt();
    void accept(boost::asio::ip::tcp::acceptor& acceptor);
    // Accepting again a little later: what failed would fail again at once.
    void acceptLater(boost::asio::ip::tcp::acceptor& acceptor);
    // Serves `socket` if its peer may have another connection; false when it was closed for lack of
    // descriptors.
    bool admit(boost::asio::ip::tcp::socket socket);
    void logRefusal(const ConnectionLimits::Peer& peer, bool shortOfDescriptors);

    std::shared_ptr<boost::asio::io_context> context_;
    HookRoutes routes_;
    Options options_;
    ConnectionLimits limits_;
    std::size_t refused_ = 0;  // connections closed unread; server thread only
    std::vector<std::unique_ptr<boost::asio::ip::tcp::acceptor>> acceptors_;
    std::atomic<unsigned short> boundPort_{0};
};

}  // namespace kestrine
