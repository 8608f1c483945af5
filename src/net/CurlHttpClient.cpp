#include "net/CurlHttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kestrine {
namespace {

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

HttpClient::Response CurlHttpClient::get(const std::string& url, std::chrono::milliseconds timeout) {
    return perform({url, nullptr, nullptr, timeout});
}

HttpClient::Response CurlHttpClient::post(const std::string& url, const std::string& body,
                                          const std::vector<std::pair<std::string, std::string>>& headers,
                                          std::chrono::milliseconds timeout) {
    return perform({url, &body, &headers, timeout});
}

HttpClient::Response CurlHttpClient::perform(const Request& request) {
    initialiseOnce();
    Response response;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        response.error = "Could not start an HTTP transfer";
        return response;
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(nullptr, curl_slist_free_all);
    if (request.headers) {
        for (const auto& [name, value] : *request.headers) {
            const std::string line = name + ": " + value;
            curl_slist* extended = curl_slist_append(headerList.get(), line.c_str());
            if (!extended) {
                response.error = "Could not start an HTTP transfer";
                return response;
            }
            headerList.release();
            headerList.reset(extended);
        }
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, request.url.c_str());
    if (request.body) {
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    } else {
        curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    }
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        response.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
        return response;
    }
    response.connected = true;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

}  // namespace kestrine
