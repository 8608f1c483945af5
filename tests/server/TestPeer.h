#pragma once

#include <map>
#include <string>

namespace kestrine::test {

// A simulated Claude Code: a real HTTP client that posts one request and waits for its answer.
struct PeerResponse {
    unsigned status = 0;  // 0: no answer (connection closed or refused)
    std::string body;
    std::map<std::string, std::string> headers;

    bool hasHeader(const std::string& name) const { return headers.count(name) > 0; }
};

class TestPeer {
public:
    TestPeer(unsigned short port, std::string token) : port_(port), token_(std::move(token)) {}

    // POST with the token header (unless `extraHeaders` sets it, empty to leave it out).
    PeerResponse post(const std::string& target, const std::string& body,
                      std::map<std::string, std::string> extraHeaders = {}) const;
    PeerResponse get(const std::string& target, std::map<std::string, std::string> extraHeaders = {}) const;

    // Opens a connection, sends the request head and body, and closes without waiting for the answer.
    void postAndHangUp(const std::string& target, const std::string& body) const;

private:
    PeerResponse exchange(const std::string& method, const std::string& target, const std::string& body,
                          std::map<std::string, std::string> headers) const;

    unsigned short port_;
    std::string token_;
};

}  // namespace kestrine::test
