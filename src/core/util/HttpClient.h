#pragma once

#include <chrono>
#include <string>

namespace kestrine {

// The little HTTP the core needs (health check, update feed). The real one is libcurl, in the net layer.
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
};

}  // namespace kestrine
