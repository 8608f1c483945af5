/*
 * Performs blocking HTTP requests through libcurl's easy interface. get() and post() both describe
 * their request to perform(), which makes a new handle for each transfer, so no cookies or
 * connections carry over between calls. A completed exchange sets connected and the status,
 * whatever that status is; a failed one returns a message in error instead.
 */
#include "net/CurlHttpClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace kestrine {
namespace {

void initialiseOnce() {
    // The global setup must not run twice at once; call_once also makes other first callers wait
    // until it is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Whether the URL's host is this machine: "localhost", 127.0.0.0/8 or ::1.
bool isLoopback(const std::string& url) {
    // libcurl's own parser picks out the host, so a port or a user name in the URL is not mistaken
    // for part of it. A URL it cannot parse counts as not local.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    char* host = nullptr;
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        return false;
    }
    std::string name = host;
    curl_free(host);
    // An IPv6 host comes back in brackets, which inet_pton does not accept: "[::1]" becomes "::1".
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    // Host names are case-blind.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    in_addr v4{};
    in6_addr v6{};
    if (::inet_pton(AF_INET, name.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    if (::inet_pton(AF_INET6, name.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return name == "localhost";
}

// libcurl calls this once per piece received, and the data has no terminating zero. Returning any
// other count than the one given would abort the transfer.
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
    // The request only points at the body and headers, which is enough because perform() finishes
    // before this call returns.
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
            // Appending to a list that has entries returns the same head. Without the release,
            // reset() would free the very list it is about to hold. On failure above, the old list
            // is still owned and gets freed.
            headerList.release();
            headerList.reset(extended);
        }
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, request.url.c_str());
    if (request.body) {
        // libcurl does not copy the body, so it must stay in place until the transfer ends. The
        // explicit size lets it contain zero bytes.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body->size()));
    } else {
        // Only a GET follows redirects, five at most; a POST gets the redirect response itself.
        curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
        // A redirect never leaves https: over plain http anyone on the way could answer for the update
        // server. The address itself was checked by its caller (plain http to this machine alone).
        curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    }
    // A proxy in the environment (http_proxy) is for the outside world: through it, the running copy
    // of us on this machine could not be reached.
    if (isLoopback(request.url))
        curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headerList.get());
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // The limit covers the whole transfer, redirects included; zero means no limit.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        long redirects = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_COUNT, &redirects);
        // The same code is returned when the first URL has an unsupported scheme, so the redirect
        // count tells the two cases apart.
        if (result == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0)
            response.error = "the server redirected to an address that is not https, which is not followed";
        else
            response.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
        return response;
    }
    // A 404 or 500 also arrives here, so callers must look at the status. After redirects it is
    // the status of the last response.
    response.connected = true;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

}  // namespace kestrine
