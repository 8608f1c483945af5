// Requests on one hook connection, as any local program can send them, through the server's own
// connection code: the input arrives over a connected socket pair in pieces, the loop runs in this
// thread until it is idle after each piece, and the answers are read back from the other end.
//
// The first bytes set the exchange up:
//   [0] bits 0-1: the server's token: 0 and 3 the one the seeds carry, 1 another of the same length,
//       2 none (no request can then carry it)
//       bit 2: the routes park each exchange and answer it only after the next piece has arrived
//   [1] the body limit, in bytes
//   [2] the largest piece, in bytes (0: the whole stream in one piece); the 16th piece is the rest
//   [3] seeds the split points
// and the rest is the byte stream the peer sends, after which it shuts its side down.
//
// Slower than the other targets, by design: each input is a real socket, registered with the event
// loop, and every piece a few system calls and a turn of the loop (about 1,300 inputs a second of
// CPU time in the fuzz build). Ten times that would need the connection to run over an in-memory
// stream, that is a connection templated on its stream type for a harness alone; the socket pair is
// the fastest way through the code the server runs.
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "server/ConnectionLimits.h"
#include "server/HookConnection.h"
#include "server/HookRoutes.h"

using namespace kestrine;
namespace net = boost::asio;
namespace http = boost::beast::http;

namespace {

// Each piece costs a few system calls and a turn of the loop; past this many, the rest of the stream
// goes at once, which keeps a run near its speed whatever the stream's length.
constexpr std::size_t kMostPieces = 16;

const std::string seedToken = "0123456789abcdef0123456789abcdef";
const std::string otherToken = "0123456789abcdef0123456789abcdeX";

// Routes that only record what reached them and answer each exchange with its number.
class RecordingRoutes final : public HookHandler {
public:
    std::size_t bodyLimit = 0;
    bool park = false;
    mutable std::vector<Route> begun;
    mutable std::vector<Route> handled;
    mutable std::vector<std::function<void(Reply)>> parked;

    void begin(Route route) const override { begun.push_back(route); }
    void handle(Route route, std::string body, Exchange exchange) const override {
        fuzz::require(begun.size() == handled.size() + 1 && begun.back() == route,
                      "a body is handled for the head that began it");
        fuzz::require(body.size() <= bodyLimit, "no body over the limit reaches a route");
        handled.push_back(route);
        // A route that fails: the connection answers 500 in its place.
        if (body.rfind("fail", 0) == 0)
            throw std::runtime_error("route failed");
        if (park)
            parked.push_back(std::move(exchange.reply));
        else
            exchange.reply(replyFor(handled.size()));
    }
    static Reply replyFor(std::size_t number) {
        return {200, "text/plain", "reply " + std::to_string(number)};
    }
    void answerParked() const {
        for (auto& reply : parked)
            reply(replyFor(answered++ + 1));
        parked.clear();
    }
    mutable std::size_t answered = 0;
};

// Runs every handler that is ready, the socket's included, without waiting for a timer.
void runUntilIdle(net::io_context& context) {
    context.restart();
    while (context.poll() > 0) {
    }
}

void readAvailable(int fd, std::string& out, bool& ended) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            out.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        // A Unix socket closed with bytes still unread in it reports a reset once what it sent
        // has been read: that is its end too.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            ended = true;
        return;
    }
}

struct Response {
    unsigned status = 0;
    std::string body;
};

// The answers as a client reads them; every byte must belong to a whole, well-formed response.
std::vector<Response> parseResponses(const std::string& out) {
    std::vector<Response> responses;
    std::size_t at = 0;
    while (at < out.size()) {
        http::response_parser<http::string_body> parser;
        parser.eager(true);
        boost::beast::error_code error;
        const std::size_t used = parser.put(net::buffer(out.data() + at, out.size() - at), error);
        fuzz::require(!error && parser.is_done(), "every answer is a whole, well-formed HTTP response");
        const auto& message = parser.get();
        fuzz::require(message.version() == 10 || message.version() == 11, "answers are HTTP/1.x");
        fuzz::require(message.result_int() == 100 || message.has_content_length(),
                      "a final answer says its length");
        responses.push_back({message.result_int(), message.body()});
        at += used;
    }
    return responses;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto context = std::make_shared<net::io_context>();
    static ConnectionLimits limits(ConnectionLimits::Settings{});
    if (size < 4)
        return 0;
    const std::string stream = fuzz::text(data + 4, size - 4);

    HookConnection::Settings settings;
    settings.token = (data[0] & 3) == 1 ? otherToken : (data[0] & 3) == 2 ? std::string() : seedToken;
    settings.bodyLimit = data[1];
    RecordingRoutes routes;
    routes.bodyLimit = settings.bodyLimit;
    routes.park = (data[0] & 4) != 0;

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    const int peer = fds[1];
    std::weak_ptr<HookConnection> watched;
    {
        // The connection code reads and writes through the socket's descriptor alone, so a Unix socket
        // pair serves as well as a loopback connection, at a fraction of the cost.
        net::ip::tcp::socket socket(*context);
        socket.assign(net::ip::tcp::v4(), fds[0]);
        auto connection =
            std::make_shared<HookConnection>(std::move(socket), std::nullopt, context, routes, settings);
        watched = connection;
        auto place = limits.admit(ConnectionLimits::Peer{}, false, [] {});
        fuzz::require(place != nullptr, "one connection of our own is admitted");
        connection->start(std::move(place));
    }

    std::string out;
    bool ended = false;
    std::uint32_t state = 0x9e3779b9u ^ data[3];
    const std::size_t largest = data[2] == 0 ? stream.size() : data[2];
    for (std::size_t at = 0, pieces = 1; at < stream.size(); ++pieces) {
        state = state * 1103515245u + 12345u;
        const std::size_t piece =
            pieces == kMostPieces
                ? stream.size() - at
                : std::min(stream.size() - at, 1 + (state >> 16) % std::max<std::size_t>(largest, 1));
        // The peer may find its connection closed early; what it could not send is then lost.
        if (::send(peer, stream.data() + at, piece, MSG_NOSIGNAL) != static_cast<ssize_t>(piece))
            break;
        at += piece;
        runUntilIdle(*context);
        if (!routes.parked.empty()) {
            routes.answerParked();
            runUntilIdle(*context);
        }
        readAvailable(peer, out, ended);
    }
    ::shutdown(peer, SHUT_WR);
    for (int round = 0; round < 4 && !watched.expired(); ++round) {
        runUntilIdle(*context);
        if (!routes.parked.empty()) {
            routes.answerParked();
            runUntilIdle(*context);
        }
        readAvailable(peer, out, ended);
    }
    fuzz::require(watched.expired() && ended,
                  "once the peer has hung up and every exchange was answered, the connection is gone");
    ::close(peer);

    // Without the server's token in the stream, nothing but the health check is begun.
    const bool tokenSent = !settings.token.empty() && stream.find(settings.token) != std::string::npos;
    if (!tokenSent) {
        for (HookHandler::Route route : routes.begun)
            fuzz::require(!HookRoutes::requiresToken(route),
                          "no route that acts is reached without the token");
    }

    // The answers: the routes' replies in order; at most one refusal, which ends the connection.
    const std::vector<Response> responses = parseResponses(out);
    std::size_t finals = 0, replies = 0;
    for (std::size_t i = 0; i < responses.size(); ++i) {
        const Response& response = responses[i];
        if (response.status == 100)
            continue;
        ++finals;
        if (response.status == 200) {
            ++replies;
            fuzz::require(response.body == RecordingRoutes::replyFor(replies).body,
                          "replies come in the order of their requests");
            continue;
        }
        fuzz::require(response.status == 401 || response.status == 403 || response.status == 404 ||
                          response.status == 413 || response.status == 500,
                      "a refusal is one of the server's own");
        fuzz::require(i + 1 == responses.size(), "nothing is answered after a refusal");
        if (response.status == 413)
            fuzz::require(
                routes.begun.size() == routes.handled.size() + 1,
                "a body is refused for its size only after its head was accepted, and never handled");
        if (response.status == 401)
            fuzz::require(routes.begun.size() == routes.handled.size(),
                          "a request without the token begins nothing");
    }
    fuzz::require(replies <= routes.handled.size(), "every reply answers a handled request");
    fuzz::require(finals <= countOf(stream, "\r\n\r\n"), "never more answers than request heads sent");
    return 0;
}
