#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/models/AgentIdentity.h"
#include "core/terminal/ProcessInspector.h"
#include "server/AgentLookup.h"
#include "server/ConnectionLimits.h"
#include "server/HookRoutes.h"

namespace kestrine {

// One HTTP connection from a hook client: reads requests (keep-alive), refuses what it must, hands
// complete bodies to the routes and writes their answers. A permission request parks the connection
// without a timer and without a thread until the main thread answers it.
class HookConnection : public std::enable_shared_from_this<HookConnection> {
public:
    struct Settings {
        std::string token;
        // For a request head, from the connection's start or the end of its last exchange: a peer
        // that sends nothing, or a head a few bytes at a time, gives its connection back soon.
        std::chrono::milliseconds headTimeout{std::chrono::seconds(10)};
        // For a body, and for an answer to be taken.
        std::chrono::seconds ioTimeout{30};
        std::size_t bodyLimit = 1024 * 1024;
        // Finds out where the agent at the other end runs; asked at most once per connection, off the
        // server thread, when a hook first wants it (Claude Code keeps its connections open, so that
        // is rarely more than once a session).
        std::function<std::optional<AgentIdentity>(const ProcessInspector::Connection&)> identify;
    };

    // `ends`: the connection's two addresses, when they could be read.
    HookConnection(boost::asio::ip::tcp::socket socket, std::optional<ProcessInspector::Connection> ends,
                   std::weak_ptr<boost::asio::io_context> context, const HookHandler& routes,
                   const Settings& settings);

    // Serves the connection in the `place` it was given.
    void start(std::unique_ptr<ConnectionLimits::Place> place);
    // Closes the connection on the server thread, from any thread: it has to make room for another.
    void stop();

private:
    using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

    void readHead();
    void onHead(boost::beast::error_code error);
    void readBody();
    void onBody(boost::beast::error_code error);
    // Runs `step` on the server thread, from any thread: at once when called there, else queued.
    // Nothing happens once the server has gone.
    void onServerThread(std::function<void()> step);
    void send(const HookRoutes::Reply& reply);
    void onSent(boost::beast::error_code error);
    void refuseTooLarge();
    void drain();
    void close();
    bool hasValidToken() const;
    // Where the agent at the other end runs, for every hook of the connection; null when the
    // connection cannot tell.
    std::shared_ptr<AgentLookup> agentLookup();

    // The server's event loop, while there is one: a parked exchange answered after the server has
    // gone finds it expired and drops the answer. Owning it here would make a cycle through the
    // loop's queued handlers, and no connection would ever be freed or closed.
    std::weak_ptr<boost::asio::io_context> context_;
    boost::beast::tcp_stream stream_;
    const std::optional<ProcessInspector::Connection> ends_;
    std::unique_ptr<ConnectionLimits::Place> place_;
    boost::beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    const HookHandler& routes_;
    const Settings settings_;
    HookRoutes::Route route_ = HookRoutes::Route::health;
    std::string path_;  // the route's path, for log lines
    bool keepAlive_ = false;
    unsigned version_ = 11;
    bool draining_ = false;
    std::size_t drained_ = 0;
    std::shared_ptr<void> response_;  // the message being written
    std::shared_ptr<AgentLookup> agentLookup_;
};

}  // namespace kestrine
