#pragma once

#include "core/util/HttpClient.h"

namespace kestrine {

class CurlHttpClient final : public HttpClient {
public:
    Response get(const std::string& url, std::chrono::milliseconds timeout) override;
};

}  // namespace kestrine
