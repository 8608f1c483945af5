#include "server/HookConnection.h"

#include <atomic>
#include <boost/asio/dispatch.hpp>

#include "core/util/Log.h"

namespace kestrine {
namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

constexpr std::size_t readRoom = 8 * 1024;

bool sameSecret(std::string_view given, std::string_view expected) {
    // Compare every byte whatever the first mismatch, so timing tells nothing about the token.
    if (given.size() != expected.size() || expected.empty())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

std::string_view pathOf(std::string_view target) {
    const auto query = target.find('?');
    return query == std::string_view::npos ? target : target.substr(0, query);
}

}  // namespace

HookConnection::HookConnection(net::ip::tcp::socket socket, std::optional<ProcessInspector::Connection> ends,
                               std::weak_ptr<net::io_context> context, const HookHandler& routes,
                               const Settings& settings)
    : context_(std::move(context)),
      stream_(std::move(socket)),
      ends_(std::move(ends)),
      routes_(routes),
      settings_(settings) {
    // Room for a whole hook's head and body: a request then arrives in one read, not two.
    buffer_.reserve(readRoom);
}

void HookConnection::start(std::unique_ptr<ConnectionLimits::Place> place) {
    place_ = std::move(place);
    readHead();
}

void HookConnection::stop() {
    onServerThread([self = shared_from_this()] { self->close(); });
}

void HookConnection::readHead() {
    parser_.emplace();
    // The declared length is checked once the route is known (so that the permission route can log
    // its first line); the limit itself applies to chunked bodies while they arrive.
    parser_->body_limit(boost::none);
    place_->waiting();
    stream_.expires_after(settings_.headTimeout);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->onHead(error); });
}

void HookConnection::onHead(beast::error_code error) {
    if (error)
        return close();  // end of stream, time-out, or a head we cannot read
    // Chosen to make room for another connection while its head arrived: it goes as chosen, before
    // the hook does anything the peer would not hear the end of.
    if (!place_->serving())
        return close();
    const auto& request = parser_->get();
    keepAlive_ = request.keep_alive();
    version_ = request.version();

    // Browsers always send Origin; Claude Code never does. Refusing it keeps web pages out.
    if (request.find(http::field::origin) != request.end()) {
        keepAlive_ = false;
        return send({403, "", ""});
    }
    const auto route = HookRoutes::find(std::string_view(request.method_string()), pathOf(request.target()));
    if (!route) {
        keepAlive_ = false;
        return send({404, "", ""});
    }
    route_ = *route;
    path_ = std::string(pathOf(request.target()));
    if (HookRoutes::requiresToken(route_) && !hasValidToken()) {
        keepAlive_ = false;
        return send({401, "", ""});
    }
    routes_.begin(route_);

    if (const auto length = parser_->content_length(); length && *length > settings_.bodyLimit) {
        return refuseTooLarge();
    }
    parser_->body_limit(settings_.bodyLimit);

    if (beast::iequals(request[http::field::expect], "100-continue")) {
        auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, version_);
        response_ = interim;
        return http::async_write(stream_, *interim,
                                 [self = shared_from_this()](beast::error_code e, std::size_t) {
                                     if (e)
                                         return self->close();
                                     self->readBody();
                                 });
    }
    readBody();
}

void HookConnection::readBody() {
    stream_.expires_after(settings_.ioTimeout);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->onBody(error); });
}

void HookConnection::onBody(beast::error_code error) {
    if (error == http::error::body_limit)
        return refuseTooLarge();
    if (error)
        return close();

    // From here the exchange may wait on the user for minutes: no time-out while parked.
    stream_.expires_never();
    auto self = shared_from_this();
    auto replied = std::make_shared<std::atomic<bool>>(false);
    HookRoutes::Exchange exchange;
    exchange.reply = [self, replied](HookRoutes::Reply reply) {
        replied->store(true);
        self->onServerThread([self, reply = std::move(reply)] { self->send(reply); });
    };
    try {
        if (HookRoutes::comesFromAgent(route_))
            exchange.agent = agentLookup();
        routes_.handle(route_, parser_->release().body(), std::move(exchange));
    } catch (const std::exception& error) {
        // Out of memory, most likely. This exchange fails; the server goes on with the others.
        Log::line("[HookServer] " + path_ + " failed: " + error.what());
        if (!replied->load()) {
            keepAlive_ = false;
            send({500, "", ""});
        }
    }
}

std::shared_ptr<AgentLookup> HookConnection::agentLookup() {
    if (agentLookup_ || !settings_.identify || !ends_)
        return agentLookup_;
    agentLookup_ = std::make_shared<AgentLookup>([identify = settings_.identify, connection = *ends_] {
        std::optional<AgentIdentity> agent = identify(connection);
        Log::line("[HookServer] agent at the other end: " +
                  (agent ? agent->describe() : std::string("unknown")));
        return agent;
    });
    return agentLookup_;
}

void HookConnection::onServerThread(std::function<void()> step) {
    // Holding the loop while posting keeps it from going in between; once it has gone, nobody is
    // left to send the answer to.
    if (const auto context = context_.lock())
        net::dispatch(stream_.get_executor(), std::move(step));
}

void HookConnection::send(const HookRoutes::Reply& reply) {
    auto response = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(reply.status), version_);
    if (!reply.contentType.empty())
        response->set(http::field::content_type, reply.contentType);
    response->body() = reply.body;
    response->keep_alive(keepAlive_);
    response->prepare_payload();  // Content-Length, 0 for the empty answers
    response_ = response;
    stream_.expires_after(settings_.ioTimeout);
    http::async_write(stream_, *response, [self = shared_from_this()](beast::error_code error, std::size_t) {
        self->onSent(error);
    });
}

void HookConnection::onSent(beast::error_code error) {
    response_.reset();
    if (!error && draining_) {
        beast::error_code ignored;
        stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
        return drain();
    }
    if (error || !keepAlive_)
        return close();
    readHead();
}

void HookConnection::refuseTooLarge() {
    keepAlive_ = false;
    draining_ = true;
    send({413, "", ""});
}

void HookConnection::drain() {
    // Read and drop what the client still sends, so that closing does not reset the connection
    // before it has read the 413.
    stream_.expires_after(std::chrono::seconds(5));
    buffer_.consume(buffer_.size());
    stream_.async_read_some(buffer_.prepare(64 * 1024),
                            [self = shared_from_this()](beast::error_code error, std::size_t n) {
                                self->drained_ += n;
                                if (error || self->drained_ > 4 * self->settings_.bodyLimit)
                                    return self->close();
                                self->drain();
                            });
}

void HookConnection::close() {
    beast::error_code ignored;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
    stream_.socket().close(ignored);
}

bool HookConnection::hasValidToken() const {
    const auto& request = parser_->get();
    const auto it = request.find("X-Kestrine-Token");
    return it != request.end() && sameSecret(std::string_view(it->value()), settings_.token);
}

}  // namespace kestrine
