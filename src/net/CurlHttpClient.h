/*
 * Offers GET and POST as two entry points beside one static perform(), which takes a Request. A
 * Request refers to the caller's URL, body and headers and copies none of them, so it must not
 * outlive them.
 */
#pragma once

#include "core/util/HttpClient.h"

namespace kestrine {

class CurlHttpClient final : public HttpClient {
public:
    Response get(const std::string& url, std::chrono::milliseconds timeout) override;
    Response post(const std::string& url, const std::string& body,
                  const std::vector<std::pair<std::string, std::string>>& headers,
                  std::chrono::milliseconds timeout) override;

private:
    struct Request {
        const std::string& url;
        const std::string* body = nullptr;  // a POST when set
        const std::vector<std::pair<std::string, std::string>>* headers = nullptr;
        std::chrono::milliseconds timeout;
    };
    static Response perform(const Request& request);
};

}  // namespace kestrine
