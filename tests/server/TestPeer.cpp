#include "TestPeer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace kestrine::test {
namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

http::request<http::string_body> buildRequest(const std::string& method, const std::string& target,
                                              const std::string& body,
                                              const std::map<std::string, std::string>& headers) {
    http::request<http::string_body> request(http::string_to_verb(method), target, 11);
    request.set(http::field::host, "localhost");
    if (method == "POST")
        request.set(http::field::content_type, "application/json");
    for (const auto& [name, value] : headers) {
        // An empty value leaves the header out instead of sending it blank: {"X-Kestrine-Token",
        // ""} passed to post gives a request without a token.
        if (!value.empty())
            request.set(name, value);
    }
    request.body() = body;
    // Derives Content-Length from the body, so it has to follow the assignment above.
    request.prepare_payload();
    return request;
}

}  // namespace

PeerResponse TestPeer::exchange(const std::string& method, const std::string& target, const std::string& body,
                                std::map<std::string, std::string> headers) const {
    PeerResponse result;
    net::io_context context;
    tcp::socket socket(context);
    beast::error_code error;
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_), error);
    if (error)
        return result;
    http::write(socket, buildRequest(method, target, body, headers), error);
    // A refused body may break the write; the answer can still be read.
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Without this, an answer above the parser's default limit would end in an error and be
    // reported as status 0.
    parser.body_limit(boost::none);
    // Overwrites the result of the write, so from here the read alone decides whether there was an
    // answer.
    http::read(socket, buffer, parser, error);
    if (error)
        return result;
    const auto& response = parser.get();
    result.status = response.result_int();
    result.body = response.body();
    // Names are kept as the server spelled them, so hasHeader is case-sensitive; of a repeated
    // field the last value stays.
    for (const auto& field : response)
        result.headers[std::string(field.name_string())] = std::string(field.value());
    return result;
}

PeerResponse TestPeer::post(const std::string& target, const std::string& body,
                            std::map<std::string, std::string> extraHeaders) const {
    // Leaves an entry the test supplied untouched, even an empty one.
    extraHeaders.try_emplace("X-Kestrine-Token", token_);
    return exchange("POST", target, body, std::move(extraHeaders));
}

PeerResponse TestPeer::get(const std::string& target, std::map<std::string, std::string> extraHeaders) const {
    return exchange("GET", target, "", std::move(extraHeaders));
}

void TestPeer::postAndHangUp(const std::string& target, const std::string& body) const {
    net::io_context context;
    tcp::socket socket(context);
    beast::error_code error;
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_), error);
    if (error)
        return;
    http::write(socket, buildRequest("POST", target, body, {{"X-Kestrine-Token", token_}}), error);
    socket.close(error);
}

}  // namespace kestrine::test
