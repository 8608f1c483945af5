/*
 * Listens for hooks on loopback TCP sockets, opened here or handed over by the service manager,
 * and serves each accepted connection through a HookConnection. bind() fills acceptors_ and queues
 * a first accept on each, so it has to come before run(); start() does both. Each accept handler
 * queues the next accept, at once or after a short pause, until its acceptor is closed. admit()
 * gets a place from limits_ before a connection may start. These handlers run on the thread that
 * calls run(), which is why limits_ and refused_ are used without a lock.
 */
#include "server/HookServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "core/util/Log.h"

namespace kestrine {
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Opens, binds and listens; returns the error text, empty on success.
std::string listen(tcp::acceptor& acceptor, const tcp::endpoint& endpoint) {
    // Each step runs only while `error` is clear, so the first failure is the one reported. The
    // options must be set before bind() to have an effect on it.
    boost::system::error_code error;
    acceptor.open(endpoint.protocol(), error);
    // Lets a restarted server bind its port while connections of the previous run still linger in
    // TIME_WAIT.
    if (!error)
        acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (!error && endpoint.address().is_v6())
        acceptor.set_option(net::ip::v6_only(true), error);
    if (!error)
        acceptor.bind(endpoint, error);
    if (!error)
        acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) {
        // A separate code, so that closing does not overwrite the error about to be returned.
        boost::system::error_code ignored;
        acceptor.close(ignored);
        return error.message();
    }
    return "";
}

std::string describe(const tcp::endpoint& endpoint) {
    const auto address = endpoint.address();
    const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    return host + ":" + std::to_string(endpoint.port());
}

// Takes `fd`, handed over by the service manager, into `acceptor` if it is a socket we may serve hooks
// on: a listening TCP socket on a loopback address. Returns why not otherwise, empty when taken.
std::string takeOver(tcp::acceptor& acceptor, int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return "not a socket";
    if (address.ss_family != AF_INET && address.ss_family != AF_INET6)
        return "not an internet socket";
    // Both stay 0 if getsockopt fails, and the test below refuses 0, so a failed query counts as a
    // refusal.
    int type = 0, listening = 0;
    socklen_t size = sizeof type;
    ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size);
    // getsockopt writes the length back through `size`, so it is set anew for the second call.
    size = sizeof listening;
    ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size);
    if (type != SOCK_STREAM || !listening)
        return "not a listening TCP socket";
    boost::system::error_code error;
    // From here on a successful assign makes the acceptor the owner of `fd`, even if a later check
    // refuses it. Before that the descriptor is still the caller's to close.
    acceptor.assign(address.ss_family == AF_INET ? tcp::v4() : tcp::v6(), fd, error);
    if (error)
        return error.message();
    const tcp::endpoint endpoint = acceptor.local_endpoint(error);
    if (error)
        return error.message();
    // The address rules hold for handed-over sockets too: hooks come from this machine only.
    if (!endpoint.address().is_loopback())
        return describe(endpoint) + " is not a loopback address";
    return "";
}

}  // namespace

// Members are initialized in the order the class declares them, not the order written here.
// routes_ must come before options_, because it reads `options` before that is moved from, and
// limits_ after options_.
HookServer::HookServer(RequestStore& store, MainQueue& mainQueue, const Clock& clock, Options options)
    : context_(std::make_shared<net::io_context>(1)),
      routes_(store, mainQueue, clock, options.readTranscript),
      options_(std::move(options)),
      limits_(options_.limits) {}

HookServer::~HookServer() {
    stop();
}

// Handed-over sockets take precedence: hostname, port and the extra IPv6 listener are then not
// used.
Status HookServer::bind() {
    if (!options_.listeningSockets.empty())
        return adopt();
    boost::system::error_code error;
    const auto address = net::ip::make_address(options_.hostname, error);
    if (error)
        return Status::failure("Invalid address " + options_.hostname + ": " + error.message());
    if (!address.is_loopback())
        return Status::failure("Refusing to listen on " + options_.hostname + ": not a loopback address");

    auto primary = std::make_unique<tcp::acceptor>(*context_);
    const tcp::endpoint endpoint(address, options_.port);
    if (const std::string failure = listen(*primary, endpoint); !failure.empty()) {
        return Status::failure("Could not listen on " + describe(endpoint) + ": " + failure);
    }
    // Read back from the socket, because with port 0 the system picks one. If it picks 50000, the
    // IPv6 listener below must use 50000 too.
    boundPort_ = primary->local_endpoint().port();
    acceptors_.push_back(std::move(primary));

    if (options_.alsoIpv6Loopback && address.is_v4()) {
        auto secondary = std::make_unique<tcp::acceptor>(*context_);
        const tcp::endpoint v6(net::ip::address_v6::loopback(), boundPort_);
        // A failure here is only logged, so a machine without IPv6 is still served over IPv4.
        if (const std::string failure = listen(*secondary, v6); failure.empty()) {
            acceptors_.push_back(std::move(secondary));
        } else {
            Log::line("[HookServer] Not listening on " + describe(v6) + ": " + failure);
        }
    }
    // accept() keeps a reference to the acceptor. The unique_ptr elements keep that address stable
    // even when the vector grows.
    for (auto& acceptor : acceptors_)
        accept(*acceptor);
    return Status::success();
}

// Refused sockets are closed and skipped; it fails only if none is left. Of three descriptors with
// one Unix socket among them, two are served, and boundPort_ is the port of the first one taken.
Status HookServer::adopt() {
    std::string served;
    for (const int fd : options_.listeningSockets) {
        auto acceptor = std::make_unique<tcp::acceptor>(*context_);
        if (const std::string refusal = takeOver(*acceptor, fd); !refusal.empty()) {
            Log::line("[HookServer] Not serving the handed-over socket " + std::to_string(fd) + ": " +
                      refusal);
            // Closed, so that its clients are refused instead of left waiting.
            boost::system::error_code ignored;
            // Tells who owns the descriptor: an open acceptor has taken it and closes it itself,
            // otherwise it is closed directly. Doing both could close a number that is already in
            // use again.
            if (acceptor->is_open())
                acceptor->close(ignored);
            else
                ::close(fd);
            continue;
        }
        const tcp::endpoint endpoint = acceptor->local_endpoint();
        if (acceptors_.empty())
            boundPort_ = endpoint.port();
        served += (served.empty() ? "" : ", ") + describe(endpoint);
        acceptors_.push_back(std::move(acceptor));
    }
    if (acceptors_.empty())
        return Status::failure("None of the " + std::to_string(options_.listeningSockets.size()) +
                               " sockets handed over by the service manager can serve hooks");
    Log::line("[HookServer] Serving the sockets handed over by the service manager: " + served);
    for (auto& acceptor : acceptors_)
        accept(*acceptor);
    return Status::success();
}

void HookServer::accept(tcp::acceptor& acceptor) {
    // Each connection gets a strand of its own as its socket's executor, so its handlers never
    // overlap.
    acceptor.async_accept(net::make_strand(*context_),
                          [this, &acceptor](boost::system::error_code error, tcp::socket socket) {
                              // Closing the acceptor aborts a pending accept. The second test
                              // catches an accept that had already completed when the acceptor was
                              // closed.
                              if (error == net::error::operation_aborted || !acceptor.is_open())
                                  return;
                              if (error) {
                                  // Out of descriptors, most likely: a connection still waiting for its head
                                  // gives one back.
                                  if (error == net::error::no_descriptors || error.value() == ENFILE)
                                      limits_.relieve();
                                  // Accepting again at once would fail the same way while
                                  // descriptors are short, and keep the thread spinning.
                                  return acceptLater(acceptor);
                              }
                              if (!admit(std::move(socket)))
                                  return acceptLater(acceptor);
                              accept(acceptor);
                          });
}

void HookServer::acceptLater(tcp::acceptor& acceptor) {
    // Meanwhile the listen queue holds the connections that arrive.
    auto pause = std::make_shared<net::steady_timer>(*context_, std::chrono::milliseconds(100));
    // The handler holds the timer, which would otherwise be destroyed on return, cancelling the
    // wait and ending the pause at once.
    pause->async_wait([this, &acceptor, pause](boost::system::error_code) {
        if (acceptor.is_open())
            accept(acceptor);
    });
}

// The result tells whether to go on accepting, not whether this connection was taken: a refusal
// because of the limits alone still returns true, and only one while descriptors are short returns
// false and brings the pause.
bool HookServer::admit(tcp::socket socket) {
    const bool shortOfDescriptors = limits_.shortOfDescriptors(socket.native_handle());
    boost::system::error_code localError, peerError;
    const auto local = socket.local_endpoint(localError);
    const auto remote = socket.remote_endpoint(peerError);
    std::optional<ProcessInspector::Connection> ends;
    if (!localError && !peerError)
        ends = ProcessInspector::Connection{local.address().to_string(), local.port(),
                                            remote.address().to_string(), remote.port()};

    ConnectionLimits::Peer peer;
    if (options_.peerUser) {
        // Looked up before a byte is read: a peer that has already gone is not found, and counts as
        // another user's.
        const std::optional<unsigned> user = ends ? options_.peerUser(*ends) : std::nullopt;
        peer.own = user && *user == ::getuid();
        // Leaves three cases for the limits and the log: own, another known user, or unknown. With
        // the server running as 1000, a peer of 1001 gets own = false and user = 1001, while a
        // failed lookup leaves user empty.
        if (!peer.own)
            peer.user = user;
    }
    auto connection = std::make_shared<HookConnection>(std::move(socket), std::move(ends), context_, routes_,
                                                       options_.connection);
    // The connection exists before it has a place, because the limits need a way to stop it. The
    // weak pointer keeps that callback from holding the connection alive.
    auto place = limits_.admit(peer, shortOfDescriptors, [weak = std::weak_ptr<HookConnection>(connection)] {
        if (const auto connection = weak.lock())
            connection->stop();
    });
    if (!place) {
        logRefusal(peer, shortOfDescriptors);
        return !shortOfDescriptors;  // the connection closes as it goes
    }
    connection->start(std::move(place));
    return true;
}

// The count is tested before it goes up: the first refusal logs "1 closed so far", and the next
// line comes with the 101st.
void HookServer::logRefusal(const ConnectionLimits::Peer& peer, bool shortOfDescriptors) {
    // A flood would fill the log line by line: the first refusal and every hundredth say it.
    if (refused_++ % 100 != 0)
        return;
    const std::string whose = peer.own    ? "this user's"
                              : peer.user ? "user " + std::to_string(*peer.user) + "'s"
                                          : "an unknown user's";
    const std::string why = shortOfDescriptors ? "few file descriptors are left"
                            : peer.own         ? "every connection the server allows is busy"
                                               : "other users hold as many connections as they may";
    Log::line("[HookServer] Closed " + whose + " connection unread: " + why + " (" +
              std::to_string(refused_) + " closed so far)");
}

void HookServer::run() {
    // Keeps the loop running while no handler is pending, so that only stop() ends it.
    auto guard = net::make_work_guard(*context_);
    // A handler that throws ends run() on this thread, and an exception leaving the thread would end
    // the app: log it and serve on. The connection whose step failed closes unanswered.
    for (;;) {
        try {
            // Asio allows run() to be called again after a handler has thrown, without a
            // restart(), and the handlers still queued are kept.
            context_->run();
            return;
        } catch (const std::exception& error) {
            Log::line(std::string("[HookServer] Error on the server thread: ") + error.what());
        } catch (...) {
            Log::line("[HookServer] Error on the server thread");
        }
    }
}

// Blocks the calling thread until stop() when binding succeeds; a failure to bind returns before
// anything is served.
Status HookServer::start() {
    if (Status bound = bind(); !bound)
        return bound;
    run();
    return Status::success();
}

void HookServer::stop() {
    net::post(*context_, [this] {
        for (auto& acceptor : acceptors_) {
            boost::system::error_code ignored;
            acceptor->close(ignored);
        }
    });
    // Ends run() even though its work guard is still held. It does not wait for run() to return,
    // and calling it again, as the destructor does, has no further effect.
    context_->stop();
}

}  // namespace kestrine
