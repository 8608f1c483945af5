#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace kestrine {

// The little HTTP the core needs (health check, update feed, asking the running app to act). The real
// one is libcurl, in the net layer.
class HttpClient {
public:
    struct Response {
        bool connected = false;  // false: no HTTP answer at all (refused, timed out, not HTTP)
        long status = 0;
        std::string body;
        std::string error;
    };

    virtual ~HttpClient() = default;
    virtual Response get(const std::string& url, std::chrono::milliseconds timeout) = 0;
    // Never follows a redirect, so the headers (which may carry a secret) go only where they were sent.
    virtual Response post(const std::string& url, const std::string& body,
                          const std::vector<std::pair<std::string, std::string>>& headers,
                          std::chrono::milliseconds timeout) = 0;
};

}  // namespace kestrine
